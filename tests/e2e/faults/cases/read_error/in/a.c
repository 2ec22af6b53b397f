/* Defines a1, an int that starts at zero without an initialiser. */
int a1;
