# Only ASCII letters match without regard to case: "É" does not find "é.c".
printf 'int acute;\n' >é.c
