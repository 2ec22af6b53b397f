/* Copies count, a name declared in a.h, into another variable. */
q = count;
