/* expect h0=0x2 h1=0x1 h7=0x3 g0=0x5a g7=0xa5 b0=0xc3 b1=0xca b2=0x63
   t0=0x11 t1=0xff c0=0x0 c3=0x2 k0=0xa */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte array reached at an index masked below 0x80 (an and with a
   literal, a shifted top bit field): each access form on the element, a
   table past other banks, and beside it an index that may reach 0x80 and
   more, which must still reach the far half of a large table. */
unsigned char hist[8];
volatile unsigned char pad[180];
unsigned char far_tab[64];
unsigned char big[200];
volatile unsigned char h0, h1, h7, g0, g7, b0, b1, b2, t0, t1, c0, c3, k0;
volatile unsigned char seed = 0x87;
volatile unsigned long wide = 0xE0000000UL;

static void count(unsigned char v) { hist[v & 7]++; }
static unsigned char get(unsigned char v) { return far_tab[v & 0x3F]; }
static void put(unsigned char v, unsigned char x) { far_tab[v & 0x3F] = x; }
static void clear(unsigned char v) { hist[v & 7] = 0; }
static unsigned char top(void) { return big[(unsigned char)(wide >> 24) & 0x7F]; }

void main(void)
{
    unsigned char i;
    for (i = 0; i < 200; i++)
        big[i] = (unsigned char)(i + 0x03);
    pad[0] = 1;
    count(0x00);
    count(0xF8);
    count(0x81);
    count(0xFF);
    count(0x07);
    count(seed);
    h0 = hist[0];
    h1 = hist[1];
    h7 = hist[7];
    put(0x40, 0x5A);
    put(0xFF, 0xA5);
    g0 = get(0xC0);
    g7 = get(0x7F);
    b0 = big[(unsigned char)(seed + 0x39)];
    b1 = big[(unsigned char)(seed | 0x40)];
    b2 = top();
    t0 = (unsigned char)(get(0) + 0xB7);
    t1 = (unsigned char)(get(0x3F) + 0x5A);
    clear(0x81);
    c0 = hist[1];
    c3 = hist[0];
    k0 = big[(unsigned char)(seed & 0x7F)];
}
