/* One assignment of 1 to not_read, outside a function. */
not_read = 1;
