/* expect r0=81985529216491550 r1=-81985529216470474 r2=81985529216491551 r3=81985529216482312 r4=81985529216491552 r5=-81985529216491480 r6=-95579 r7=-81985529216590489 */
/* options --stack=compiled */
/* options --stack=hybrid */
/* options --stack=reentrant */
/* 64-bit expressions of several operations on the compiled stack (and
   under the hybrid stack, where nothing here is reentrant) and in
   reentrant functions: each inner operation goes into a temporary of
   the function, and so does an operand of one that is a call, a
   dereference or a conversion. C90 keeps long long at 32 bits, and the
   values compared are the low bytes then. */
typedef long long i64;
volatile i64 r0, r1, r2, r3, r4, r5, r6, r7;
volatile i64 in = 0x0123456789ABCDEFLL;
i64 g64;
i64 *volatile pg = &g64;
volatile int narrow = -3;
volatile long wide = -100000L;

i64 h(i64 a)
{
    return a + 1;
}

i64 mix(i64 a, i64 b)
{
    i64 x;
    x = a + b - 5;
    r0 = x;
    r1 = (x ^ a) + (b & 0xFFFF) - (a | 0x100);
    return x;
}

void calls(i64 a, i64 b)
{
    r2 = h(a) + b - 5;
    r3 = *pg + a - b;
}

void conversions(i64 a, i64 b)
{
    r4 = (i64)narrow + a + b;
    r5 = -(h(b) - *pg) + ~a;
    r6 = (i64)wide + b - (a & 0xFF);
}

void more(i64 a, i64 b)
{
    r7 = ~(i64)narrow - a + (b ^ (i64)wide);
}

void main(void)
{
    g64 = 77;
    mix(in, 0x1234LL);
    calls(in, 0x1234LL);
    conversions(in, 0x1234LL);
    more(in, 0x1234LL);
}
