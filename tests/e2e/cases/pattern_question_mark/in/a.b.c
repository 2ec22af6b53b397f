/* Mentions in_a_b once, the base name a.b with an underscore. */
in_a_b;
