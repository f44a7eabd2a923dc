/* expect c2=0x0001 c3=0x000001 c4=0x00000001 d2=-1 d3=0x123456 d4=0x12345677
   n3=0x000001 n3b=0x000000 n3c=0x000001 k0=0xCD k1=-51 k2=0xABCD k3=-21555 k4=0x02
   k5=0x0100 e0=0x3 */
/* Compare results and negations stored into 2-, 3- and 4-byte objects and
   used in arithmetic; call results widened, then narrowed again. */
volatile unsigned char b0 = 0, b1 = 7;
volatile unsigned int w0 = 0x8000, w1 = 0x7FFF;
volatile int sw = 2;
volatile short long t0 = -1, t1 = 0x123456;
volatile long l0 = -100000L, l1 = 0x12345678L;
volatile unsigned int c2;
volatile unsigned short long c3, n3, n3b, n3c;
volatile unsigned long c4;
volatile int d2;
volatile short long d3;
volatile long d4;
volatile unsigned char k0, k4, e0;
volatile signed char k1;
volatile unsigned int k2, k5;
volatile int k3;

unsigned short long f3(void)
{
    return 0x89ABCD;
}

long f4(void)
{
    return 0x7654ABCDL;
}

void main(void)
{
    c2 = w1 < w0;
    c3 = t0 < l0 + 100000L;
    c4 = l1 > l0;
    d2 = (w0 == w1) - 1;
    d3 = (t0 != t1) * 0 + t1 + (b0 > b1);
    d4 = (l0 < l1) - 2 + l1;
    n3 = !b0;
    n3b = !w0;
    n3c = !(w0 ^ 0x8000);
    k0 = (unsigned char)(long)f3();
    k1 = (signed char)(long)f3();
    k2 = (unsigned int)(long)f3();
    k3 = (int)f4();
    k4 = (unsigned char)(long)(t1 + (short long)sw - 0x123456);
    k5 = (unsigned int)(long)(unsigned short long)(f4() >> 16) - 0x7554;
    if ((short long)(l1 + l0) == (short long)(0x12345678L - 100000L))
        e0 |= 1;
    if ((short long)(f4() + 1) != 0)
        e0 |= 2;
}
