/* expect r0=1 r1=1 r2=0 r3=1 r4=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A long long made a _Bool is its whole value compared with zero: a bit
   only in the upper half is true where long long has 64 bits (C99), and
   the same constant, cut to 32 bits in C90, is false there. */
volatile long long vll;
volatile unsigned char r0, r1, r2, r3, r4;
#define WIDE (sizeof(long long) > 4)

_Bool of(long long x) { return x; }

void main(void)
{
    _Bool t;
    vll = 0x100000000LL;
    t = vll;
    r0 = *(unsigned char *)&t == WIDE;
    r1 = of((long long)0x8000000000000000ULL) == WIDE;
    r2 = of(0);
    vll = 0x10000000000000LL;
    t = 0;
    t += vll;
    r3 = *(unsigned char *)&t == WIDE;
    vll = -1;
    t = vll;
    r4 = t;
}
