/* A small program for the print-queue test: the report it gives
   is what goes to the printer. */
#include <stdio.h>

static int count;

int next_count(int step)
{
    count = count + step;
    return count;
}

int main(void)
{
    char *msg = "count: %d\n";
    int i;

    for (i = 0; i < 3; i++)
        printf(msg, next_count(i));
    return 0;
}
