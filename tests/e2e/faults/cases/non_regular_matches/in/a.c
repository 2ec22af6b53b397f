/* One assignment of 1 to alpha, outside a function. */
alpha = 1;
