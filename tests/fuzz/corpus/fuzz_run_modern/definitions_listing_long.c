	/*
	 * Types, variables, an enum, a constant, a macro and a function defined side by side, with
	 * shared declared extern before its definition.
	 */
	#include <stdio.h>
typedef struct point { int x, y; } point_t;
static int count = 0;
enum colour { RED, GREEN };
extern int shared(int a, char *b);
int shared(int a, char *b)
{
    struct point p = { a, 0 };
    count += p.x;
    return printf("%s %d\n", b, u8'x') + entry;
}
_Static_assert(sizeof(point_t) > 0, "size");
constexpr int limit = 1'000;
#define TWICE(x) ((x) + (x))
