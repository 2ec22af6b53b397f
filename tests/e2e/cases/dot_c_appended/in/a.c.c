/* A lone use of doubled, which a.c does not contain. */
doubled;
