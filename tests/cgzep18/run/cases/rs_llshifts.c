/* expect r0=-3033465169859328883 r1=-9223372036854775800 r2=2465394707572327407 r3=3672951708898612944 r4=720 r5=1551176505384599978 r6=5003707960379 r7=-36984443 r8=-6067226440898290487 r9=-3822255043745890643 c0=167 */
/* options --stack=reentrant --std=c99 */
/* warnings allowed */
/* 64-bit values on the software stack: shifts by constants in place and
   of a global or another frame value (unsigned and signed), *=, /= and %=
   through the routines, compares with constants beyond 32 bits, and a
   constant minus a value. 64 bits in C99 only, whose duplicate --std is
   a warning. */
typedef unsigned long long u64;
typedef long long i64;
volatile u64 r0, r1, r2, r3, r4, r5;
volatile i64 r6, r7, r8, r9;
volatile unsigned char c0;
u64 gu;
i64 gi;
i64 gm;
i64 ts;
u64 td;

u64 ushifts(u64 a)
{
    u64 x, y, z;
    x = gu << 38;
    y = gu >> 3;
    z = a;
    x <<= 1;
    y >>= 43;
    z <<= 9;
    r0 = x ^ y;
    x = a >> 60;
    y = a << 63;
    z >>= 1;
    r1 = x + y;
    return z;
}

i64 sshifts(i64 a)
{
    i64 x, y, z;
    x = gi >> 30;
    y = gi << 9;
    z = a;
    x <<= 16;
    y >>= 34;
    z >>= 63;
    r6 = x ^ y;
    x = y >> 5;
    y = x << 2;
    r7 = y - z;
    return z;
}

u64 divs(u64 a, i64 b)
{
    u64 x;
    i64 y, z;
    x = a;
    x /= 5;
    r3 = x;
    x = a;
    x %= 1000;
    r4 = x;
    y = b;
    y *= gi;
    z = b;
    z /= -7;
    r8 = y + z;
    y = b;
    y %= gm;
    z = b;
    z *= y;
    r9 = z;
    x = a;
    x *= gu;
    return x;
}

unsigned char compares(i64 a)
{
    i64 x;
    unsigned char n;
    x = a;
    n = 0;
    if (x == -2853180945751271374LL)
        n |= 1;
    if (x != 2853180945751271374LL)
        n |= 2;
    if (x < -0x100000000LL)
        n |= 4;
    if (x >= 0x7FFFFFFF00000000LL)
        n |= 8;
    x = -gi + 1469190976168113083LL;
    r5 = x;
    return n;
}

void main(void)
{
    unsigned char n;
    gu = 0xF123456789ABCDEFULL;
    gi = -0x0123456789ABCDEFLL;
    gm = 1000003;
    r2 = ushifts(0x8000000123456789ULL);
    ts = sshifts(-0x7000000000000001LL);
    r2 ^= ts;
    td = divs(0xFEDCBA9876543210ULL, -0x0123456789ABCDLL);
    r2 += td;
    c0 = compares(-2853180945751271374LL);
    n = compares(0x7FFFFFFF00000001LL);
    c0 += n << 4;
}
