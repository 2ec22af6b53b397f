_™int i, shared;
int only_a(int x) { return x + i; }
/* a comment left open at the end of in.c
   still in the comment */ int i;
shared = only_b(i) + Shared;
