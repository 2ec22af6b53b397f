/* Mentions in_ab once, for a base name of two letters. */
in_ab;
