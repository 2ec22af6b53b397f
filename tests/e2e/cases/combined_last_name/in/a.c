/* Declares two counters and hands the loop's one to only_a, a name b.c lacks. */
int i, j;
for (i = 0; i < j; i++)
    only_a(i);
