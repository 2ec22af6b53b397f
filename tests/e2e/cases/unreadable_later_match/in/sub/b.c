/* Mentions in_b, the second of three names in neighbouring sources. */
in_b;
