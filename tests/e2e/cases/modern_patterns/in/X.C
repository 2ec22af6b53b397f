in_X_C = 1;
