/* Mentions in_a, the first of three names in neighbouring sources. */
in_a;
