/* Declares a global and sets it to 1 from main. */
int a;
main() { a = 1; }
