/* Defines one global int and leaves it without an initialiser. */
int a1;
