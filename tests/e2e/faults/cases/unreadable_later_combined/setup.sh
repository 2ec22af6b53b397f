# x2.c, between two readable matches, cannot be read; the comment x1.c
# leaves open runs on into x3.c.
chmod 000 x2.c
