/* One assignment of 7 to golf, outside a function. */
golf = 7;
