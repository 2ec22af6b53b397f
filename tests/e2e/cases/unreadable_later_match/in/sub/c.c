/* Mentions in_c, the third of three names in neighbouring sources. */
in_c;
