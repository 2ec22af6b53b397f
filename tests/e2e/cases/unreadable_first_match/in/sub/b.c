/* Mentions in_b once, as a.c beside it mentions in_a. */
in_b;
