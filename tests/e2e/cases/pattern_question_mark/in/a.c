/* Mentions in_a once, the prefix in_ before the base name. */
in_a;
