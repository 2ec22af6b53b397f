/* Tentative definition of foo, a global int that starts at zero. */
int foo;
