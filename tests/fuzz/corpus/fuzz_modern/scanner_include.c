/* A run of preprocessor directives in spaced, bare and unusual forms, some with ordinary words
   after the operand. */
@#include <stdio.h> hidden
#include "local.h" x "y" z
#include
#include   "spaced.h"
# include <not_directive.h>
#includes notinc
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#ifdef MAX
#ifndef MIN
#else
#endif
#if defined(FOO)
#pragma once
#
