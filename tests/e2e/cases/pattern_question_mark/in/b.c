/* Mentions in_b once, for a base name of one letter. */
in_b;
