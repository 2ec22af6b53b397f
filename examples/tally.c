/*
 * tally - count the lines, words and characters of text files.
 *
 * Usage: tally [file ...]
 *
 * With no file named, the standard input is counted.  When more
 * than one file is named, a line of totals follows.
 */
#include <stdio.h>
#ifdef HAVE_CONFIG_H
#include "config.h"
#endif

extern int count_file();
extern void show_counts(), show_total();

int
main(argc, argv)
int argc;
char **argv;
{
    FILE *fp;
    int i, status = 0;

    if (argc < 2) {
        if (count_file (stdin) < 0)
            status = 1;
        show_counts("-");
        return status;
    }
    for (i = 1; i < argc; i++) {
        if ((fp = fopen(argv[i], "r")) == NULL) {
            fprintf(stderr, "tally: can't open \"%s\"\n", argv[i]);
            status = 1;
            continue;
        }
        if (count_file(fp) < 0)
            status = 1;
        fclose(fp);
        show_counts(argv[i]);
    }
    if (argc > 2)
        show_total();
    return status;
}
