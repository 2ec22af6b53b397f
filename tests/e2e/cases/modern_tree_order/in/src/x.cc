// A lone assignment of 2 to not_c, under a .cc extension.
not_c = 2;
