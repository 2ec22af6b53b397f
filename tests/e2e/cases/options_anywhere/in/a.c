/* Declares alpha and sets it from the result of beta(1). */
int alpha;
alpha = beta(1);
