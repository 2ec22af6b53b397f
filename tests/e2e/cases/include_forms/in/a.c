#include <stdio.h> after_angle
#include "local.h" in_string" after_string
#include
# include spaced
#define DEFINED 1
#ifdef COND
#endif ENDIF_WORD
#includes <x.h> cut_include
#  define ALSO
