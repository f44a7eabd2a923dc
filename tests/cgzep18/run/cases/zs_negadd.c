/* expect b1=0xA8 b2=0x58 b3=0x5B b4=0xFD w1=0x9319 w2=0x6CE7 w3=0x1235 w4=0xC64C w5=0x6DE7
   w6=0x1236 i1=1527 i2=-1527 m1=0x8000FFFE m2=0x7FFF0002 m3=0xFFFF m4=0xD555AAAB m5=0x7FFF0103 */
/* y - t, t - y and t - u with computed t and u (the passes make them
   -t + y): bytes, ints and longs, stored or operated on further. */
volatile unsigned char ua = 0x13, ub = 0xA7, uc = 0x5C;
volatile unsigned int wa = 0x1234, wb = 0xFEDC, wc = 0x8001;
volatile unsigned long la = 0x1UL, lb = 0xFFFF0000UL, lc = 0x7FFFFFFFUL;
volatile int ia = -300, ib = 1234;
volatile unsigned char b1, b2, b3, b4;
volatile unsigned int w1, w2, w3, w4, w5, w6;
volatile int i1, i2;
volatile unsigned long m1, m2, m3, m4, m5;

void main(void)
{
    b1 = (unsigned char)(uc - (ua ^ ub));
    b2 = (unsigned char)((ua ^ ub) - uc);
    b3 = (unsigned char)((ua | uc) - (ub & uc));
    b4 = (unsigned char)((uc - (ua ^ ub)) ^ 0x55);
    w1 = wc - (wa ^ wb);
    w2 = (wa ^ wb) - wc;
    w3 = (wa | wc) - (wb & wc);
    w4 = (wc - (wa ^ wb)) ^ 0x5555;
    w5 = ((wa ^ wb) - wc) | 0x0101;
    w6 = ((wa | wc) - (wb & wc)) + 1;
    i1 = ib - (ia ^ 0x0F);
    i2 = (ia ^ 0x0F) - ib;
    m1 = lc - (la ^ lb);
    m2 = (la ^ lb) - lc;
    m3 = (la | lc) - (lb & lc);
    m4 = (lc - (la ^ lb)) ^ 0x55555555UL;
    m5 = ((la ^ lb) - lc) | 0x01010101UL;
}
