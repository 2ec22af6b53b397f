not_c = 3;
