/* Mentions one; x2.c continues the count with two. */
one;
