chmod 000 sub/a.c
