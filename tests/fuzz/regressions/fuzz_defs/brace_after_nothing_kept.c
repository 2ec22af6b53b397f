int f(a, b)
int a;
char *b;
{
    int x = a;
    return x;
}
Atatic int __init felse
int notzero;
#endif
#ifdef X int ce = 1;
alignas(8ÿÿÿo __int f(a, init foo(void) { return 0; }
static void b“““““““““““““““““““““b)
int a;
char *b;
{
    int x =““““ 