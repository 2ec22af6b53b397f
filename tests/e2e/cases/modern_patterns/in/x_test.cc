// The assigned name ends in cc, one letter beyond in_x_test_c.
in_x_test_cc = 1;
