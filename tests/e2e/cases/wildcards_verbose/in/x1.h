/* Mentions header once, as a statement rather than a declaration. */
header;
