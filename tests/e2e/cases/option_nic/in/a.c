/* A static with a name longer than 31 characters, a function returning it, and a sum naming one
   variable nine times. */
static int a_rather_long_identifier_of_forty_chars = 0;
int f(void) { return a_rather_long_identifier_of_forty_chars; }
k = k + k + k + k + k + k + k + k;
