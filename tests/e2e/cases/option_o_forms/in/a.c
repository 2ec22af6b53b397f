/* Copies second into first, so each name occurs once. */
first = second;
