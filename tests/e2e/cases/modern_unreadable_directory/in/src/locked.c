/* A single assignment of 1, outside a function. */
lc = 1;
