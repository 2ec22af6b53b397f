/* Today's C: splices, // comments, C23 keywords. */
#include <stdio.h>
  #  define MAX(a, b) ((a) > (b) ? (a) : (b)) // larger
#define SHOW(x) printf(#x " = %d\n", x##_value)
static const bool ready = true;
entry registered_value = 1'000;
int ma\
in(void)
{
    const char *s = u8"café \
  still the string" "not a page";
    return MAX 	(ready, s[0]) + L'x' + 0x1.fp-3 + 1e+5x;
}
/* left open at the end: the next file starts outside it
