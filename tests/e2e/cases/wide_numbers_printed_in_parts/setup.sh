# A combined table large enough to be printed in parts on several threads,
# every line number past 10,000: each entry of 20 numbers takes more lines
# than a count of five-column fields would say, so a part that started from
# such a count would number its pages wrongly.
awk 'BEGIN {
    n = 40000
    for (k = 1; k < 10000; k++) print ""
    for (r = 0; r < n; r++) {
        t = ""
        for (j = 0; j < 20; j++) t = t sprintf("id%05d; ", (r * 7 + j * 2000) % n)
        print t
    }
}' >many.c
