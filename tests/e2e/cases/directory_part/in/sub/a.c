/* Declares inner and then sets it, so the name occurs on two lines. */
int inner;
inner = 2;
