Aint first_page;
int a;  int b;
char *s = "instring"; f = 1;
#include "ininclude" g
/* comment  text */ h;
/* star */ k
*/  m
