/* Defines a_one, a global int; b.h does the same for b_two. */
int a_one;
