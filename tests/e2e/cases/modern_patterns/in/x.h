/* The assigned name spells x.h, so it differs from in_x_c. */
in_x_h = 1;
