/* A lone use of plain, where a.c.c has doubled: the name tells which was read. */
plain;
