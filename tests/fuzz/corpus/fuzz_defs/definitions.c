/* Function, type and variable definitions in many forms: old-style parameters, kernel macros,
   nested tags, enumerators, labels and conditional branches, mixed with plain declarations. */
int f(a, b)
int a;
char *b;
{
    int x = a;
    return x;
}
static int __init foo(void) { return 0; }
static void bar(void *data UNUSED, int n) { }
SYSCALL_DEFINE3(read, unsigned int, fd, char __user *, buf, size_t, count)
{
	return 0;
}
SYSCALL_DEFINE0(getpid)
{
	return 1;
}
int (*fp)(int);
int (f2)(void) { }
struct s { int a; struct t { int b:3; } c; union { int d; }; } v;
typedef int (*handler_t)(int sig);
/* A is 0, B is set to 2, and C follows on as 3. */
enum e { A, B = 2, C } ev;
void g(void) {
    int i;
    for (int j = 0; j < 3; j++) {
    out:
        switch (i) { case 1: lab: break; default: break; }
    }
    u8 *p;
    u8 *q = 0;
    goto out;
    /* A loop macro in the style of the Linux kernel: the braces open a nested block, so inner is a
       local of it. */
    list_for_each_entry(pos, head, list) {
        int inner;
    }
}
extern int ex;
extern int ex2 = 1;
int t1, *t2 = 0, t3[4];
#if 0
int zero;
#else
int notzero;
#endif
#ifdef X
int x1;
#else
int x2;
#endif
