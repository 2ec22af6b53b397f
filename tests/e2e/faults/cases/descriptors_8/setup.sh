# 400 files in four directories, far more than the 8 descriptors vok may
# hold (three are the console's): every one of them is read, as without
# the limit.
awk 'BEGIN {
    for (d = 1; d <= 4; d++) {
        system("mkdir -p d" d)
        for (f = 0; f < 100; f++) {
            path = sprintf("d%d/f%02d.c", d, f)
            printf "int in_%d_%d = common_%d;\n/* comment %d */ call_%d(in_%d_%d);\n", d, f, f % 9, f, d, d, f >path
            close(path)
        }
    }
}'
