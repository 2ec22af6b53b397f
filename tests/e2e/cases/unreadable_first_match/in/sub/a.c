/* Mentions in_a once, as b.c beside it mentions in_b. */
in_a;
