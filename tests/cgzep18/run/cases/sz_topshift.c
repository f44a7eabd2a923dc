/* expect c1=7 c2=15 c3=7 c4=1 d1=-1 d2=1 d3=-25 d4=-1 i1=-37 i2=-145 i3=253 w1=3602 h0=252 h7=8 */
/* The top bytes of a variable or of a call's result shifted right by a
   constant that is no whole number of bytes, narrowed: read where they
   lie and shifted at the narrow size, with the sign or zeros coming in
   as the wide shift brings them; an index and a further operation too. */
volatile unsigned long ua = 0xE1234567UL, ub = 0x1FFFFFFFUL;
volatile long sa = -0x1234567L, sb = 0x7EDCBA98L;
volatile unsigned int uw = 0xF00Du;
volatile int sw = -12345;
unsigned char hist[8];
volatile unsigned char c1, c2, c3, c4, h0, h7;
volatile signed char d1, d2, d3, d4;
volatile int i1, i2, i3;
volatile unsigned int w1;

static unsigned long ul(void)
{
    return ua;
}

static long sl(void)
{
    return sa;
}

static int si(void)
{
    return sw;
}

void main(void)
{
    unsigned long x = ua, y = ub;
    long s = sa, t = sb;
    unsigned int v = uw;
    int w = sw;
    unsigned char k;
    c1 = (unsigned char)(x >> 29);
    c2 = (unsigned char)(y >> 25);
    c3 = (unsigned char)(v >> 13);
    c4 = (unsigned char)(ul() >> 31);
    d1 = (signed char)(s >> 27);
    d2 = (signed char)(t >> 30);
    d3 = (signed char)(w >> 9);
    d4 = (signed char)(sl() >> 26);
    i1 = (int)(s >> 19);
    i2 = (int)(sl() >> 17) + 1;
    i3 = (int)(t >> 23);
    w1 = (unsigned int)(ul() >> 20);
    for (k = 0; k < 8; k++)
        hist[(unsigned char)(ul() >> 29)]++;
    hist[(unsigned char)(y >> 29)] += (unsigned char)(si() >> 12);
    h0 = hist[0];
    h7 = hist[7];
}
