/* expect r0=81985529216491550 r1=-81985529216470474 r2=-6148914691236517206 r3=75726 r4=-81985529216486650 r5=9 r6=-4294967297 r7=1 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* 64-bit expressions of several operations in reentrant functions: sums,
   differences, bitwise operators, negation, complement and shifts nested
   in one statement, each inner one computed into a temporary of the
   function, with carries that cross every byte; all values of one
   statement are held at once, so temporaries sharing bytes would show.
   The recursion makes the functions reentrant under the hybrid stack too.
   C90 keeps long long at 32 bits, and the values compared are the low
   bytes then. */
typedef long long i64;
volatile i64 r0, r1, r2, r3, r4, r5, r6, r7;
volatile i64 in = 0x0123456789ABCDEFLL;
volatile int depth = 1;

i64 mix(i64 a, i64 b, int d)
{
    i64 x, y;
    if (d > 0)
        return mix(a, b, d - 1);
    x = a + b - 5;
    r0 = x;
    y = (x ^ a) + (b & 0xFFFF) - (a | 0x100);
    r1 = y;
    return y;
}

void more(i64 a, i64 b, int d)
{
    if (d > 0) {
        more(a, b, d - 1);
        return;
    }
    r2 = ~(a - a) ^ (b - b) ^ 0x5555555555555555LL;
    r3 = (b << 4) + (b >> 2) + (b + 1) + -b;
    r4 = -(a + b - 5) + (a & 0xFF) - ~b;
}

i64 twice(i64 v, int d)
{
    if (d > 0)
        return twice(v, d - 1);
    return (v + v) - (v - 1) - (-v - -v);
}

void main(void)
{
    mix(in, 0x1234LL, depth);
    more(in, 0x1234LL, depth);
    r5 = twice(8, depth);
    r6 = (i64)-1 - 0x100000000LL + (in - in);
    r7 = twice(0, depth);
}
