/* Copies my_var, the name set in my file.c, into other. */
other = my_var;
