/* One global int definition without an initialiser. */
int a;
