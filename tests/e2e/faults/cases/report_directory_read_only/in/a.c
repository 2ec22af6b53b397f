/* Defines lost, a global int without an initialiser. */
int lost;
