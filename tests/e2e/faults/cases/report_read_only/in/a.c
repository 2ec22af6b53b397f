/* Defines the int lost and gives it no starting value. */
int lost;
