/* expect r0=2958755244 r1=672338807437743270 r2=1 r3=1 r4=2 r5=70 r6=1 */
/* options --stack=compiled */
/* options --stack=hybrid */
/* A function's 64-bit value used other than assigned whole to a
   variable: stored through an index and a pointer, narrowed, compared,
   negated and tested. It comes back in the callee's area, and waits in a
   temporary of the caller first. C90 keeps long long at 32 bits, and the
   values compared are the low bytes then. */
typedef unsigned long long u64;
volatile u64 in = 0x0123456789ABCDEFLL;
volatile u64 w[4];
volatile u64 r1, r5;
volatile unsigned long r0;
volatile unsigned char r2, r3, r4, r6;
volatile unsigned char idx = 1;

u64 f(u64 k)
{
    return in * k + 1;
}

void main(void)
{
    volatile u64 *p = &w[2];
    w[idx] = f(3);
    *p = f(9);
    r0 = (unsigned long)f(5);
    r1 = w[1] ^ w[2];
    r2 = f(7) != w[idx];
    r3 = f(3) == w[idx];
    r4 = !f(0);
    if (f(1))
        r4 += 2;
    r5 = (u64)(unsigned char)f(11);
    r6 = (unsigned char)(f(3) >> 8) == (unsigned char)(w[1] >> 8);
}
