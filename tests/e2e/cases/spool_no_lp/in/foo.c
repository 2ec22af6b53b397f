/* The single name spooled, written as an expression statement. */
spooled;
