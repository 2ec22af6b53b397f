/* A one-letter name used as a whole statement. */
w;
