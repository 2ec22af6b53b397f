/* Mentions two, following the name one in x1.c. */
two;
