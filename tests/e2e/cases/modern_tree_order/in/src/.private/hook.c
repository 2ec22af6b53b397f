/* Assigns 1 to hidden, the name .hidden.c sets to 2. */
hidden = 1;
