/* Begins with the tail of a comment, so the first code is the assignment to out, followed by a
   stray comment close. */
Bstill in comment */ out = 1;
*/ also
/ x
