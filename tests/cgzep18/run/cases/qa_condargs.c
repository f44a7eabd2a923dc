/* expect r0=1000 r1=-1000 r2=0x5A r3=0xA5 r4=0x12345678 r5=-7 r6=1 r7=0 r8=1 r9=0 r10=2 r11=-999 r12=12 r13=21 r14=0x2B r15=1 r16=0 r17=3 */
/* "?:", "&&" and "||" values as arguments of 1-, 2- and 4-byte parameters,
   several of them in one call, returned, and calls in the branches. */
volatile int r0, r1, r5, r10, r11, r12, r13, r17;
volatile unsigned char r2, r3, r6, r7, r14, r15, r16;
volatile long r4;
volatile unsigned int r8, r9;

volatile int n = 8, z = 0, m7 = -7;
volatile unsigned char b5 = 5;
volatile long big = 0x12345678;

int f(int x)
{
    return x;
}

unsigned char fb(unsigned char w)
{
    return w;
}

long fl(long v)
{
    return v;
}

unsigned int fu(unsigned int u)
{
    return u;
}

int three(unsigned char a, int b, long c)
{
    return a + b + (int)c;
}

int pick(int c, int a, int b)
{
    return c ? a : b;
}

unsigned char band(unsigned char a, unsigned char b)
{
    return a && b;
}

int add1(int v)
{
    return v + 1;
}

void main(void)
{
    r0 = f((n & 8) ? 1000 : -1000);
    r1 = f((n & 4) ? 1000 : -1000);
    r2 = fb(n ? 0x5A : 0xA5);
    r3 = fb(z ? 0x5A : 0xA5);
    r4 = fl(n > 3 ? big : -big);
    r5 = f(z ? 3 : m7);
    r6 = fb(n && b5);
    r7 = fb(n && z);
    r8 = fu(z || b5 == 5);
    r9 = fu(z || m7 > 0);
    r10 = three(n ? 1 : 2, z ? 10 : -1, n == 8 ? 2L : 3L);
    r11 = f(n ? add1(-1000) : add1(1000));
    r12 = pick(n, z ? 5 : 12, n ? 21 : 6);
    r13 = pick(z, 12, n ? 21 : 6);
    r14 = fb(b5 > 4 ? (unsigned char)(b5 + 0x26) : b5);
    r15 = band(n || z, b5 ? 1 : 0);
    r16 = band(z && n, 1);
    r17 = f(n ? (z ? 1 : 3) : 2);
}
