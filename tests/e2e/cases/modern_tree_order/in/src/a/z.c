/* Copies total, a name declared in a.h, into another variable. */
z = total;
