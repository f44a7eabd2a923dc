/* expect r0=21 r1=251 r2=16482 r3=16392 r4=21 r5=2 r6=57 r8=69601583 r9=1609966904 r10=15 r11=28 */
/* options --stack=reentrant */
/* Parameters and locals on the software stack in ordinary expressions:
   every operator of the minimal set, shifts by constants and by variable
   counts, compares, compound assignments, and nested expressions. */
volatile int r0, r1, r2, r3, r4, r5, r6, r7;
volatile long r8, r9;
volatile unsigned char r10, r11;
volatile int in5 = 5, in7 = 7, inm3 = -3;
volatile long inl = 0x12345678;

int ops(int a, int b)
{
    int x, y;
    unsigned char c;
    x = a + b;
    y = x & 0x0f0f;
    y = y | b;
    y ^= a;
    x = x - y;
    c = (unsigned char)a;
    c = c << 2;
    x = x >> 1;
    y = -x;
    y = ~y;
    if (x < y)
        x++;
    return x + y + c;
}

int nested(int a, int b, int c)
{
    int t;
    t = (a + b) * 2 - (c ^ a) + (b & 3);
    t += (a - c) | (b << 3);
    t -= ~(a + 1);
    t &= 0x7fff;
    t |= (c & 1) << 14;
    return t;
}

unsigned char shifts(unsigned char n, int v)
{
    unsigned char k, s;
    int w;
    k = n + 1;
    w = v << k;
    w = w >> n;
    s = (unsigned char)(w >> 2);
    s <<= 1;
    s >>= n;
    w <<= 3;
    w >>= k;
    return s + (unsigned char)w;
}

long lops(long a, int b)
{
    long t, u;
    t = a + b;
    t ^= 0x0f0f0f0fL;
    u = t >> 4;
    u = u & a;
    t = t - u;
    t >>= b;
    u <<= 3;
    t += u | (long)b;
    return t;
}

int cmps(int a, int b, long l)
{
    int n;
    n = 0;
    if (a + 1 < b)
        n |= 1;
    if (a - b >= 2)
        n |= 2;
    if ((a & 0xff) == 5)
        n |= 4;
    if (a + b != 12)
        n |= 8;
    if (l + 1 > 0x12345678L)
        n |= 16;
    if ((a ^ b) < (b - a))
        n |= 32;
    return n;
}

void main(void)
{
    r0 = ops(in5, in7);
    r1 = ops(inm3, in5);
    r2 = nested(in5, in7, inm3);
    r3 = nested(inm3, in5, in7);
    r10 = shifts(2, in7);
    r11 = shifts(3, inm3);
    r8 = lops(inl, 3);
    r9 = lops(-inl, 5);
    r4 = cmps(in5, in7, inl);
    r5 = cmps(in7, in5, -inl);
    r6 = cmps(inm3, in7, inl);
}
