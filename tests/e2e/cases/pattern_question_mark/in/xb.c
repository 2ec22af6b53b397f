/* Mentions in_xb once, for a two-letter base name ending in b. */
in_xb;
