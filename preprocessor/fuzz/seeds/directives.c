@#include "a.h"
#include <b.h>
#define F(x, y) x ## y + #x
#define G() F(1, 2)
#if defined(A_H) && (1 << 3) > sizeof(int) ? 1 : 0
G() F(a, b)
#elif 'a'
#else
#endif
#ifdef F
#undef F
#endif
#ifndef F
#line 40 "x.c"
# 12
#endif
#pragma keep G()
#asm
 movlw 5
#endasm x
#assert 1
#ident "v"
#warning w
#info i
a ??= b \
 c // line
/* block
 */ x/**/y "str\"" 'c' 0x1Fu 1.5e+3L 12ull
#error e
