/* When a comment left open in x1.c runs on into this text, the assignment to two is part of it and
   hidden is the first code. */
two = 2; */ hidden;
