/* expect u0=0x7F u1=0x01 u2=0x00 u3=0x01 u4=0 s0=-128 s1=-1 s2=-1 s3=0 s4=-1 s5=63 c0=-1 c1=192 c2=127 b0=1 b1=0 b2=1 w0=0x8001 w1=1 w2=0 w3=-1 w4=-2 w5=0 w6=-1 */
/* Right shifts whose result is truncated: done at the narrow size when
   the count is known to stay inside it, the bits shifted in must still be
   the extension's (zero for unsigned, the sign for signed). Counts past
   the narrow type, a count found constant only later, and a logical shift
   of a sign extension stay wide. */
volatile unsigned char u0, u1, u2, u3, u4, c1, c2, b0, b1, b2;
volatile signed char s0, s1, s2, s3, s4, s5, c0;
volatile unsigned int w0, w1, w2, w5;
volatile int w3, w4, w6;
volatile unsigned char ua = 0x7F, ub = 0x80, uc = 0xFF;
volatile signed char sa = -128, sb = 0x7F;
volatile unsigned int wa = 0x8001;
volatile int wb = -32768;
unsigned char map[2] = { 0x81, 0x40 };

unsigned char ushr(unsigned char x, unsigned char n) { return (unsigned char)(x >> (n & 7)); }
unsigned char ushrw(unsigned char x, unsigned char n) { return (unsigned char)(x >> (n & 15)); }
signed char sshr(signed char x, unsigned char n) { return (signed char)(x >> (n & 7)); }
signed char sshrw(signed char x, unsigned char n) { return (signed char)(x >> (n & 15)); }
signed char usshr(unsigned char x, unsigned char n) { return (signed char)(x >> (n & 7)); }
unsigned char sushr(signed char x, unsigned char n) { return (unsigned char)(x >> (n & 7)); }
unsigned char lshr(signed char x, unsigned char n) { return (unsigned char)((unsigned int)x >> (n & 15)); }
unsigned char busy(unsigned char n) { return (map[n >> 3] >> (n & 7)) & 1; }
unsigned int wshr(unsigned int x, unsigned char n) { return (unsigned int)((unsigned long)x >> (n & 15)); }
unsigned int wshrw(unsigned int x, unsigned char n) { return (unsigned int)((unsigned long)x >> (n & 31)); }
int wsshr(int x, unsigned char n) { return (int)((long)x >> (n & 31)); }
int wsshr15(int x, unsigned char n) { return (int)((long)x >> (n & 15)); }

unsigned int late(unsigned int x)
{
    unsigned char c = 29;
    return (unsigned int)((unsigned long)x >> (c & 31));
}

int slate(int x)
{
    unsigned char c = 29;
    return (int)((long)x >> (c & 31));
}

void main(void)
{
    u0 = ushr(ua, 0);
    u1 = ushr(ub, 7);
    u2 = ushrw(uc, 8);
    u3 = ushr(uc, 7);
    u4 = ushrw(uc, 15);
    s0 = sshr(sa, 0);
    s1 = sshr(sa, 7);
    s2 = sshrw(sa, 8);
    s3 = sshr(sb, 7);
    s4 = sshrw(sa, 15);
    s5 = sshr(sb, 1);
    c0 = usshr(uc, 0);
    c1 = sushr(sa, 1);
    c2 = lshr(sa, 9);
    b0 = busy(0);
    b1 = busy(1);
    b2 = busy(14);
    w0 = wshr(wa, 0);
    w1 = wshr(wa, 15);
    w2 = wshrw(wa, 16);
    w3 = wsshr(wb, 20);
    w4 = wsshr15(wb, 14);
    w5 = late(wa);
    w6 = slate(wb);
}
