/* A lone use of other, a name found in neither a.c. */
other;
