/* expect r0=-3935305400484095247 r1=-3443392225565426037 r2=324508638 r3=-4017290929700582142 */
/* options --stack=reentrant */
/* 64-bit values on the software stack: copies, constants, sums and
   differences, the bitwise operators, widening and narrowing, and a
   product through the routine. C90 keeps long long at 32 bits, and
   the values compared are the low bytes then. */
volatile long long r0, r1, r2, r3;
volatile long r4;
volatile long long in = 0x0123456789ABCDEFLL;
volatile int inm5 = -5;
volatile unsigned long u40 = 4000000000UL;

long long ops(long long a)
{
    long long x, y, z, t;
    int w;
    unsigned long u;
    w = inm5;
    u = u40;
    x = a + 0x1111111111111111LL;
    y = w;
    z = u;
    x -= y;
    x ^= z;
    y = ~x;
    z = x & y;
    z |= a;
    t = x - a;
    z += t;
    y = -z;
    x = y * 3;
    return x;
}

long long narrow(long long a)
{
    long long t;
    long n;
    t = a | 0x100000000LL;
    n = (long)t;
    n += (long)(t >> 0);
    t = n;
    return t;
}

void main(void)
{
    long long m;
    r0 = ops(in);
    m = -in;
    r1 = ops(m);
    r2 = narrow(in);
    r3 = m + r0;
}
