/* The assigned name spells x_test.c, with the dot as an underscore. */
in_x_test_c = 1;
