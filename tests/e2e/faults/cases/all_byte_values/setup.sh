# a.c: one line "x" BYTE "y;" for every byte value but LF and Ctrl-Z, in
# order (NUL first: it ends its line's text, the line keeps its end; CR is
# a lone CR, kept; form feed starts a listing page); then a line holding a
# Ctrl-Z, which ends the file in mid-line.
for b in $(seq 0 255); do
    case $b in 10 | 26) continue ;; esac
    printf 'x%by;\n' "\\0$(printf %03o "$b")"
done >a.c
printf 'z\032gone;\ngone;\n' >>a.c
