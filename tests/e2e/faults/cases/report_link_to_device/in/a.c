/* Declares lost and then sets it to 1. */
int lost;
lost = 1;
