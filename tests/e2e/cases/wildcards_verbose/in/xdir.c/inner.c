/* Mentions inner once, inside a directory itself named xdir.c. */
inner;
