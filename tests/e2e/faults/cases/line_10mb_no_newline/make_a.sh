# Writes a.c: a short line, then one line of 10 MiB and a few bytes without
# a line feed.  It is made of "-" with a lone CR as the last byte of every
# MiB (where a reader working in pieces must hold the CR back to see
# whether an LF follows), the word "mid" halfway and a lone CR at the very
# end of the file.
dashes() { head -c "$1" /dev/zero | tr '\0' '-'; }
printf 'first;\n'
printf 'begin '
n=6 # bytes written so far on line 2, plus the 7 of line 1 below
for mib in 1 2 3 4 5 6 7 8 9 10; do
    dashes $((mib * 1048576 - 1 - 7 - n))
    printf '\r'
    n=$((mib * 1048576 - 7))
    if [ "$mib" = 5 ]; then
        printf ' mid '
        n=$((n + 5))
    fi
done
printf ' end\r'
