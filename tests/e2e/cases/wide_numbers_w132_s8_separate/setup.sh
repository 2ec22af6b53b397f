# Two files past 10,000 and 100,000 lines whose cross-reference lines mix
# numbers of four, five and six digits: a number of five digits or more
# takes one blank before it, and a line holds no more columns than a line
# of five-column fields.  "low" stays under 10,000 throughout; "mix" crosses
# from four digits to five (in both files: one entry per file when
# combined), "five" is all five digits and "six" crosses from five to six;
# "six" occurs twice on one line.
awk 'BEGIN {
    for (k = 1; k <= 10050; k++) {
        t = ""
        if (k <= 30) t = t "low;"
        if (k >= 9980 && k <= 10019) t = t " mix;"
        if (k >= 10000) t = t " five();"
        print t
    }
}' >a.c
awk 'BEGIN {
    for (k = 1; k <= 100050; k++) {
        t = ""
        if (k >= 9990 && k <= 10010) t = t "mix;"
        if (k >= 99980) t = t " six;"
        if (k == 100001) t = t " six;"
        print t
    }
}' >b.c
