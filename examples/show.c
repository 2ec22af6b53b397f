/*
 * show.c - print the counts in columns, as
 *
 *      lines   words   chars   name
 */
#include <stdio.h>

#define WIDTH 8

extern long lines, words, chars;
extern long total_lines, total_words, total_chars;

static void
put_count(n)
long n;
{
    printf("%*ld", WIDTH, n);
}

/* show_counts: the counts of the file just read, then its name */
void
show_counts(name)
char *name;
{
    put_count(lines);
    put_count(words);
    put_count(chars);
    printf("\t%s\n", name);
}

void
show_total()
{
    put_count(total_lines);
    put_count(total_words);
    put_count(total_chars);
    printf("\ttotal\n");
}
