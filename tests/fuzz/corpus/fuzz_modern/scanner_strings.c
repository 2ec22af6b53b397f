@char *s = "say \"hi\" there"; t = 1;
char q = '\''; r = '"'; u = 2;
char *m = "unterminated string
next_line_ident = 3;
char *bs = "ends in a backslash\
cont = 4;
x = "a" "b" y 'c' z;
