/* One assignment of 1 to other, with no declaration beside it. */
other = 1;
