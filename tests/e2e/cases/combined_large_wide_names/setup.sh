# Several files of many identifiers drawn from a shared vocabulary, two of
# them sharing a file tag (their names agree in the first 8 characters): a
# combined table large enough to be put in order and printed in parts.
gen() { # file seed lines
    awk -v seed="$2" -v lines="$3" 'BEGIN {
        x = seed
        for (i = 0; i < lines; i++) {
            line = ""
            for (k = 0; k < 4; k++) {
                x = (x * 1103515245 + 12345) % 2147483648
                n = int(x / 65536) % 30000
                name = sprintf("%s%d", substr("vVwWqQ_$", n % 8 + 1, 1), n)
                if (n % 5 == 0) name = name "(" ; else name = name " "
                line = line name
            }
            print line ";"
        }
    }' >"$1"
}
gen alpha.c 1 9000
gen beta.c 2 9000
gen longname1.c 3 7000
gen longname2.c 4 7000
gen zeta.c 5 3000
