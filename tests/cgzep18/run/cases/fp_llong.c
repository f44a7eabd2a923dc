/* options --std=c99 --float=32 --double=32 */
/* warnings allowed */
/* expect r0=0x1234568000000000 r1=0x1234568000000000 r2=0x89ABCE0000000000 r3=0x89ABCE0000000000 r4=-5
   r5=-999999995904 r6=0x8000000000000000 r7=0x8000000000000000 r8=0xAB54AA0000000000 r9=1 r10=1 */
/* long long (64 bits in C99 only, whose duplicate --std is a warning) to
   and from 32-bit floats and doubles, rounded to nearest-even and
   truncated back toward zero; an unsigned value above 2^63 both ways. */
volatile long long a = 0x123456789ABCDEF0LL, c = -0x7654321012345678LL;
volatile unsigned long long u = 0xFFFFFFFFFFFFF800ULL, u2 = 0x8000000000000001ULL;
volatile float f;
volatile double d, big = 12345678901234567890.0, neg = -1e12;
volatile long long r0, r1, r2, r3, r4, r5;
volatile unsigned long long r6, r7, r8;
volatile unsigned char r9, r10;

void main(void)
{
    d = a;
    r0 = (long long)d;
    f = a;
    r1 = (long long)f;
    d = c;
    r2 = (long long)d;
    f = c;
    r3 = (long long)f;
    f = -5.5;
    r4 = (long long)f;
    r5 = (long long)neg;
    d = u2;
    r6 = (unsigned long long)d;
    f = u2;
    r7 = (unsigned long long)f;
    r8 = (unsigned long long)big;
    d = u;
    r9 = d == 18446744073709551616.0;
    f = u;
    r10 = f == 18446744073709551616.0;
}
