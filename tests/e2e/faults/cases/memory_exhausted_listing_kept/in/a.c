/* Declares first and then gives it the value 1. */
int first;
first = 1;
