/* Mentions in_abc once, for a base name of three letters. */
in_abc;
