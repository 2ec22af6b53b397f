# a.c: about 4 MiB of lines ending in CR LF.  At each MiB boundary a CR LF
# pair is split, the CR its last byte and the LF the first of the next; the
# lines whose CR is split name "edge", the others "v".  After the last
# boundary a Ctrl-Z in mid-line ends the file: "gone" is never read.
# RAW[k] is line k as stored, TEXT[k] as read (CR LF gives LF); the last
# line read, LINES, ends at the Ctrl-Z.
function dashes(n,    s) {
    s = ""
    while (n-- > 0) s = s "-"
    return s
}
BEGIN {
    STD = 1000
    off = 0
    k = 0
    for (mib = 1; mib <= 4; mib++) {
        b = mib * 1048576
        while (b - off >= 2 * STD) {
            RAW[++k] = "v;" dashes(STD - 4) "\r\n"
            off += STD
        }
        len = b + 1 - off # its CR at b - 1, its LF at b
        RAW[++k] = "edge;" dashes(len - 7) "\r\n"
        EDGE[k] = 1
        off += len
    }
    for (i = 0; i < 3; i++) RAW[++k] = "v;" dashes(STD - 4) "\r\n"
    LINES = k + 1
    RAW[LINES] = "last; \032 gone;\r\ngone;\r\n"
    for (i = 1; i < LINES; i++) {
        TEXT[i] = RAW[i]
        sub(/\r\n$/, "\n", TEXT[i])
    }
    TEXT[LINES] = "last; "
}
