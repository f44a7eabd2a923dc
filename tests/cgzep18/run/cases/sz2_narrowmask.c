/* expect a0=55 a1=11 a2=42 a3=24 a4=0x71 l0=0x7F6E5D l1=0x1FDB9 l2=0x1FD l3=1 l4=3 v0=0x5D v1=1 v2=0xBA m0=1023 m1=678 m2=0x1F x0=0x6E */
/* Shifts by constants of unsigned values read from their upper bytes
   (counts that are not whole bytes shift the rest), and masked shifts done
   at the mask's size with the sign of a signed value kept where the mask
   reaches it. */
volatile unsigned char a0, a1, a2, a3, a4, x0;
volatile unsigned long l0, l1, l2, l3, l4;
volatile unsigned int v0, v1, v2;
volatile int m0, m1;
volatile signed char m2;
volatile unsigned long src = 0xFEDCBA98UL;
volatile unsigned int usrc = 0xBA98;
volatile long neg = -1L, neg2 = -0x12345678L;
static const char table[64] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static unsigned char pick(unsigned long t, unsigned char which)
{
    if (which == 0)
        return (unsigned char)((t >> 18) & 63);
    if (which == 1)
        return (unsigned char)((t >> 12) & 63);
    if (which == 2)
        return (unsigned char)((t >> 6) & 63);
    return (unsigned char)(t & 63);
}

static void longs(unsigned long t)
{
    l0 = t >> 9;
    l1 = t >> 15;
    l2 = t >> 23;
    l3 = t >> 31;
    l4 = t >> 30;
}

static void words(unsigned int u)
{
    v0 = u >> 9;
    v1 = u >> 15;
    v2 = u >> 8;
}

static void masks(long x, long y)
{
    m0 = (int)(x >> 6) & 0x3FF;
    m1 = (int)(y >> 6) & 0x3FF;
    m2 = (signed char)(x >> 3) & 0x1F;
}

void main(void)
{
    unsigned long t = src;
    a0 = pick(t, 0);
    a1 = pick(t, 1);
    a2 = pick(t, 2);
    a3 = pick(t, 3);
    a4 = (unsigned char)table[(t >> 6) & 63];
    x0 = (unsigned char)(t >> 17) & 0x7F;
    longs(t);
    words(usrc);
    masks(neg, neg2);
}
