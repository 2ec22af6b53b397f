# The -m scan takes the lines it reads a few hundred bytes at a time, cut
# after a line feed: comments, literals, splices, directives and long lines
# fall at every place around the cuts.  Lines of every length from 1 to 70
# bytes (blank-padded), a comment that spans each cut, lines longer than a
# cut, one with more tokens than a batch holds and more empty lines than a
# batch holds.
pad() { printf '%*s' "$1" ''; }
{
    for i in $(seq 1 70); do
        printf 'int len_%d;%s\n' "$i" "$(pad "$i")"
        case $((i % 7)) in
        0) printf '/* open %d\n   still_in_%d */ int after_comment_%d;\n' "$i" "$i" "$i" ;;
        1) printf 'int spliced_%d \\\n  = word_%d\\\nsplit;\n' "$i" "$i" ;;
        2) printf '  # define DIRECTIVE_%d(x) x\n' "$i" ;;
        3) printf 'char *open_%d = "left open;\nint after_open_%d;\n' "$i" "$i" ;;
        4) printf 'void fn_%d(int a) { return a_%d; } // note_%d\n' "$i" "$i" "$i" ;;
        5) printf 'struct s_%d { int m_%d; };\n' "$i" "$i" ;;
        6) printf '\n\n' ;;
        esac
    done
    for i in $(seq 1 40); do
        printf 'int long_%d = %s 1;\n' "$i" "$(pad $((480 + i)))"
        printf 'int after_long_%d; /* %s\n */ int closed_%d;\n' "$i" "$(pad $((i * 13)))" "$i"
    done
    for i in $(seq 1 600); do printf 'x+'; done
    printf 'many_tokens;\n'
    for i in $(seq 1 600); do printf '\n'; done
    printf 'int after_empty; /*\n'
    for i in $(seq 1 60); do printf ' * comment line %d hidden_%d\n' "$i" "$i"; done
    printf ' */ int after_long_comment;\n'
    printf 'int last_line_no_lf'
} >edges.c
