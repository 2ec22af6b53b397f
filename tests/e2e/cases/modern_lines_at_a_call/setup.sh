# The -m scan reads many lines at a call and leaves some to be read one by
# one: lines spliced by a backslash-newline anywhere, lines with a NUL byte,
# a line that runs past the reader's buffer of 1 MiB, the last line without
# its line feed.  Comments that span lines, literals left open, directives
# after comments, a line with more tokens than a batch holds, and more
# empty lines than a batch holds, around them.
{
    printf 'int first; /* open\n   still * in ** it\n*/ #define AFTER_COMMENT 1\n'
    printf 'char *s = "left open;\nint after_open;\n'
    printf 'int spliced_bl \\\n  = 1, word_spl\\\nit = 2;\n'
    printf 'void call_spl \\\n (int a) { return; }\n'
    printf 'char *lit = "in a \\\nliteral"; int after_lit;\n'
    printf 'char *esc = "x\\\\\ny"; int after_escape;\n'
    printf '/* a comment \\\n over */ int after_comment_splice;\n'
    printf '// a line comment \\\n that goes on\nint after_line_comment;\n'
    printf '#include <spl\\\nit.h>\nint after_include;\n  \\\n# define HEAD_SPLICE 2\n'
    printf 'int nul_here\0 hidden_after_nul;\nint nul_\0spl \\\nnext_after_nul;\n'
    printf 'int crlf_line;\r\nint cr_mid\rdle;\r\n'
    for i in $(seq 1 150); do printf 'a%d, ' "$i"; done
    printf 'long_end;\n'
    for i in $(seq 1 150); do printf 'b%d, ' "$i"; done
    printf 'long_splice \\\n joined;\n'
    for i in $(seq 1 300); do printf '\n'; done
    printf 'int after_empty; /*\n\n\n*/ int after_empty_comment;\n'
    # Past the first MiB: a line that the buffer's end cuts.
    pad=$(head -c 600 /dev/zero | tr '\0' x)
    for i in $(seq 1 1800); do printf 'int filler_%d; /* %s */\n' "$((i % 7))" "$pad"; done
    printf 'int past_buffer_%s;\n' "$(head -c 3000 /dev/zero | tr '\0' x)"
    printf 'int last_line_no_lf'
} >lines.c
