# The first match of the second word cannot be read.
chmod 000 sub/b.c
