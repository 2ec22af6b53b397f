/* Tentative definition of count, which starts at zero without an initialiser. */
int count;
