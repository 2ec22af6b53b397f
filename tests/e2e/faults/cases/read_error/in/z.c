/* Defines z1, an int that starts at zero without an initialiser. */
int z1;
