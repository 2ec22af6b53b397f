# A run that needs a few tens of MB, given 1 GB of address space: ample,
# however many processors read the files.
awk -f "$CASEDIR/fixture.awk" -f /dev/stdin <<'AWK'
BEGIN {
    for (f = 0; f < FILES; f++) {
        out = file_id(f) ".c"
        for (k = 0; k < IDS; k++) printf "%s = 0;\n", ident(f, k) >out
        close(out)
    }
}
AWK
