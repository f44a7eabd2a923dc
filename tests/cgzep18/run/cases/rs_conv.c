/* expect r0=383 r1=384 r2=798 r3=93 r5=-49757 r6=9098 r9=392080 */
/* options --stack=reentrant */
/* Conversions, compares of every size, ++ and -- and pointer steps on
   the software stack. */
volatile int r0, r1, r2, r3, r4;
volatile long r5, r6, r7;
volatile unsigned char r8;
volatile short long r9;
volatile int inm2 = -2, in9 = 9;
volatile long inl = -70000;

long widen(signed char c, unsigned char u, int w, unsigned int uw)
{
    long a, b;
    unsigned long ua;
    a = c;
    b = u;
    a += b;
    /* Zero-extends uw, so 50000 stays positive: -5 + 250 - 2 - 50000 = -49757. */
    ua = uw;
    a += (long)w;
    a -= (long)ua;
    return a;
}

/* Each compare owns one bit of n, so a wrong sum tells which compares went astray. */
int cmps(signed char c, unsigned char u, int w, unsigned int uw, long l, unsigned long ul, short long t)
{
    int n;
    n = 0;
    if (c < -3)
        n |= 1;
    if (u > 200)
        n |= 2;
    if (w <= -5)
        n |= 4;
    if (uw >= 40000)
        n |= 8;
    if (l < -65536)
        n |= 16;
    if (ul > 0x80000000UL)
        n |= 32;
    if (t < 0)
        n |= 64;
    if (c < w)
        n |= 128;
    if (l + 1 != (long)w)
        n |= 256;
    if ((unsigned char)(u + 1) == 0)
        n |= 512;
    return n;
}

int steps(int n)
{
    int a[4];
    int *p;
    int i, s;
    unsigned char k;
    p = a;
    for (i = 0; i < 4; i++)
        *p++ = i * 3 + n;
    /* The loop leaves p one past the end; this steps back to a[3], and p -= 2 then reaches a[1]:
       18 + 12 for n = 9. */
    p--;
    s = *p;
    p -= 2;
    s += *p;
    k = 250;
    /* Wraps at 8 bits: 260 becomes 4. */
    k += 10;
    --k;
    n--;
    s += k + n;
    s += (unsigned char)(n + 300);
    return s;
}

short long tri(short long a, int b)
{
    short long t;
    t = a + b;
    t <<= 2;
    t = t - (a >> 3);
    /* For a = 100000, b = -2: 399992 - 12500 = 0x5E9A4, which becomes 0x5FB90. */
    t ^= 0x1234;
    return t;
}

void main(void)
{
    r5 = widen(-5, 250, inm2, 50000);
    r6 = widen(100, 1, in9 * 1000, 3);
    r0 = cmps(-5, 250, -6, 50000, inl, 0x80000001UL, -1);
    r1 = cmps(5, 25, 6, 500, -inl, 7, 1);
    /* c, w, uw and t sit exactly on their limits, so only <= and >= hold; u + 1 wraps to 0 and
       sets 512. */
    r2 = cmps(-3, 255, -5, 40000, -65537, 0, 0);
    r3 = steps(in9);
    r9 = tri(100000, inm2);
}
