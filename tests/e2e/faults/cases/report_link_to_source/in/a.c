/* Declares source and then sets it to 1. */
int source;
source = 1;
