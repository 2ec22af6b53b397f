/* The assigned name ends in h, for the header x_test.h. */
in_x_test_h = 1;
