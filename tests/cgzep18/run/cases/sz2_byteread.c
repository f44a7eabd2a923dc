/* expect i0=-13399 i1=-4661 i2=-19 i3=-32384 c0=-19 c1=-128 c2=-128 c3=-1 c4=127 u0=0x7F81 l0=-1193047 l1=-4661 l2=0x7F8180 u1=0xFF80 i4=-128 c5=-128 i5=-9321 i6=-253 i7=-37 c6=-44 u2=0xEDCB */
/* Variables shifted right by whole bytes and truncated: the bytes kept
   are read in place (with one byte more, shifted, for the bits left over
   from whole bytes), and where the truncation keeps bytes the shift
   fills (a long shifted by 24 to an int) the sign still fills them; the
   same shifts kept wide, and truncated sign extensions. */
volatile int i0, i1, i2, i3;
volatile signed char c0, c1, c2, c3, c4;
volatile unsigned int u0, u1;
volatile long l0, l1, l2;
volatile int i4, i5, i6, i7;
volatile signed char c6;
volatile unsigned int u2;
volatile unsigned long nu = 0xFEDCBA98UL;
volatile signed char c5, sc = -128;
volatile long na = -0x12345678L, nb = 0x7F8180FFL;
volatile int wa = -32768, wb = -1, wc = 0x7F80;

static void longs(long a, long b)
{
    i0 = (int)(a >> 8);
    i1 = (int)(a >> 16);
    i2 = (int)(a >> 24);
    i3 = (int)(b >> 8);
    c0 = (signed char)(a >> 24);
    c1 = (signed char)(b >> 8);
    u0 = (unsigned int)(b >> 16);
    l0 = a >> 8;
    l1 = a >> 16;
    l2 = b >> 8;
    i5 = (int)(a >> 15);
    i6 = (int)(b >> 15);
    i7 = (int)(a >> 23);
    c6 = (signed char)(a >> 9);
}

static void odd(unsigned long u)
{
    u2 = (unsigned int)(u >> 12);
}

static void cuts(signed char x)
{
    u1 = (unsigned int)(long)x;
    i4 = (int)(unsigned long)x;
    c5 = (signed char)(unsigned int)(long)x;
}

static void ints(int a, int b, int c)
{
    c2 = (signed char)(a >> 8);
    c3 = (signed char)(b >> 8);
    c4 = (signed char)(c >> 8);
}

void main(void)
{
    longs(na, nb);
    ints(wa, wb, wc);
    cuts(sc);
    odd(nu);
}
