/* expect r0=1000 r1=-1000 r2=0x5A r3=0xA5 r4=0x12345678 r5=-305419896 r6=1 r7=0 r8=1 r9=0 r10=21 r11=-4 r12=0x3C r13=0x11223344 r14=7 r15=0 */
/* "?:", "&&" and "||" values returned in W, in 2 and 4 bytes, and
   assigned from calls in either branch. */
volatile int r0, r1, r10, r11, r14;
volatile unsigned char r2, r3, r6, r7, r12;
volatile long r4, r5, r13;
volatile unsigned int r8, r9, r15;

volatile int n = 8, z = 0;
volatile unsigned char b5 = 5;
volatile long big = 0x12345678;

int ri(int c)
{
    return c ? 1000 : -1000;
}

unsigned char rb(unsigned char c)
{
    return c > 4 ? 0x5A : 0xA5;
}

long rl(int c)
{
    return c ? big : -big;
}

unsigned char rand2(unsigned char a, int b)
{
    return a && b;
}

unsigned int ror2(int a, unsigned char b)
{
    return a || b > 6;
}

int twice(int v)
{
    return v + v;
}

unsigned char inc(unsigned char w)
{
    return w + 1;
}

long lneg(long v)
{
    return -v;
}

void main(void)
{
    r0 = ri(n);
    r1 = ri(z);
    r2 = rb(b5);
    r3 = rb(z);
    r4 = rl(n);
    r5 = rl(z);
    r6 = rand2(b5, n);
    r7 = rand2(b5, z);
    r8 = ror2(z, 7);
    r9 = ror2(z, b5);
    r10 = n ? twice(10) + 1 : twice(3);
    r11 = z ? twice(10) : twice(-2);
    r12 = b5 == 5 ? inc(0x3B) : inc(0);
    r13 = n ? lneg(-0x11223344) : lneg(1);
    r14 = z ? 1 : (n ? twice(3) + 1 : 2);
    r15 = (z && twice(1)) || (n && !b5);
}
