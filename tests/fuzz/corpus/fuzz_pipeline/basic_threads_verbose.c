/* Raises a counter, prints its sum with argc through add, and prints a closing word when the
   program name is present. */
¡/* hello.c: a small program */
#include <stdio.h>

static int count = 0;

int add(int a, int b)
{
    return a + b;
}

int main(int argc, char **argv)
{
    char c = 'x';
    count = count + 1;
    /* With no arguments count and argc are both 1, so the line printed is 2 items. */
    printf("%d items\n", add(count, argc));
    if (argv[0] != 0) puts ("done");
    return 0;
}
