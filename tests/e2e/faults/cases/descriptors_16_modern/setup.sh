# A tree of 300 files and headers, more than the 16 descriptors vok may
# hold: every readable one is read, as without the limit; the one that
# cannot be opened is passed over for a reason of its own.
awk 'BEGIN {
    for (d = 1; d <= 3; d++) {
        for (s = 1; s <= 2; s++) {
            dir = sprintf("src/m%d/s%d", d, s)
            system("mkdir -p " dir)
            for (f = 0; f < 50; f++) {
                path = sprintf("%s/f%02d.%s", dir, f, f % 5 ? "c" : "h")
                printf "int v%d_%d_%d = w%d; // %d\n", d, s, f, f % 7, f >path
                close(path)
            }
        }
    }
}'
chmod 000 src/m2/s1/f07.c
