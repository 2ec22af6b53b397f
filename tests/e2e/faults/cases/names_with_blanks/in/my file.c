/* Declares my_var and sets it to 1; other file.c reads that name. */
int my_var;
my_var = 1;
