/* Defines one global int, the counterpart of a1 in a.c. */
int b1;
