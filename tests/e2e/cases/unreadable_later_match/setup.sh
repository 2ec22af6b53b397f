chmod 000 sub/b.c
