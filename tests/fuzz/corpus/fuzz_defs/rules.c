/* Every rule of -m once, for the comparison with clang's raw lexer. */
#include <stdio.h>
#  include "local.h" // a comment after the operand
#include_next <sys/types.h>
#import <objc.h>
#embed "data.bin" limit(4)
#include CONFIG_H
/* before */ # /* between */ define TWICE(x) (#x, a##x, x##b)
#ifdef DEBUG
#elifdef TRACE
#elifndef QUIET
#else
#endif
#pragma once
#unknown_directive words here
# 42 "line.c"
#
int entry, registered, continued; // words of a comment: the cat sat
const volatile bool flag = true || false;
static_assert(sizeof(long) == 8, "x");
_Static_assert(1, "y");
typeof(flag) copy; typeof_unqual(copy) other;
_BitInt(7) small; _Decimal32 d32; _Decimal64 d64; _Decimal128 d128;
thread_local int tl; _Thread_local int tl2; constexpr int ce = 1;
alignas(8) char buf[alignof(int)]; _Alignas(4) int al; nullptr_t np = nullptr;
inline restrict _Bool _Complex _Imaginary _Atomic _Generic _Noreturn
__attribute__((unused)) asm __inline __asm__ Int If WHILE
wchar_t *w = L"wide", *u = u"sixteen", *U32 = U"thirty-two";
char *u8s = u8"utf-8", c8 = u8'c', lc = L'x', uc = u'y', Uc = U'z';
double n = 1.e5 + 0x1.fp-3 + 1'000'000 + 1e+5x + 0xe+1 + .5e-3 + 1..2 + 9z;
x = a.b->c[i] + .5 + 1.5f + 0x1P+4;
/* a */*p = 0;
/*/ not closed yet */ q;
/* one
   two */ # define AFTER_COMMENT 1
s = "open string
t = 'open char
r = "say \"hi\" // not a comment" + 'q' + '\'' + '"';
f (x); g	(y); h /* no */ (z);
long_name_of_more_than_thirty_one_characters_here = 1;
abc$def = _under + $dollar;
/* café */ cafe = 1;
one \
two; thr\
ee = fo\
ur;
// a line comment goes on \
   into the next line
"a string \
 goes on" after_string;
/* a comment *\
/ after_splice;
#def\
ine SPLICED_NAME 1
# \
 ifdef SPLICED_HEAD
L\
"prefixed" u\
8"prefixed" last;
/* left open at the end of the file
zz = 1; form feed
 ctrl_z_is_a_character;
