/* The assigned name spells x.c, which ties it to its source. */
in_x_c = 1;
