/* Declares small and then gives it the value 1. */
int small;
small = 1;
