/*
 * count.c - the counting itself.
 *
 * A word is a run of characters that are not white space, and
 * a line ends at each newline character.
 */
#include <stdio.h>
#include <ctype.h>

long lines, words, chars;               /* counts of the current file */
long total_lines, total_words, total_chars;

#define OUT_WORD 0                      /* between two words */
#define IN_WORD  1                      /* inside a word */

/*
 * count_file: count what fp holds into lines, words and chars, and
 * add them to the totals; -1 after a read error, else 0.
 */
int
count_file(fp)
FILE *fp;
{
    register int c, state;

    lines = words = chars = 0;
    state = OUT_WORD;
    while ((c = getc(fp)) != EOF) {
        chars++;
        if (c == '\n')
            lines++;
        if (isspace(c))
            state = OUT_WORD;
        else if (state == OUT_WORD) {
            state = IN_WORD;
            words++;
        }
    }
    total_lines += lines;
    total_words += words;
    total_chars += chars;
    return ferror(fp) ? -1 : 0;
}
