/* expect r0=0x100 r1=0x17f r2=0x180 r3=0x1ff r4=0x155 r5=0x1aa s0=0x1ff
   s1=0x181 f0=0x50 f1=0xf0 v0=0x1fe */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An element of a word table at a byte index computed from a word (an
   xor, a sum, a masked value): the index doubled across the byte's top
   bit, a table wider than a bank and one past other banks, a volatile
   operand of the index. */
static unsigned int table[256];
volatile unsigned char pad[150];
static unsigned int small[16];
volatile unsigned int r0, r1, r2, r3, r4, r5, s0, s1, f0, f1, v0;
volatile unsigned char vb = 0x7f;

static unsigned int at(unsigned int w, unsigned char b) { return table[((w >> 8) ^ b) & 0xFF]; }
static unsigned int sum(unsigned int w, unsigned char b) { return table[(w + b) & 0xFF]; }
static unsigned int masked(unsigned int w, unsigned char b) { return small[((w >> 8) ^ b) & 0x0F]; }

void main(void)
{
    unsigned int i;
    for (i = 0; i < 256; i++)
        table[i] = 0x100 + i;
    for (i = 0; i < 16; i++)
        small[i] = (unsigned int)(i << 4) ^ 0xF0;
    pad[149] = 1;
    r0 = at(0x5A00, 0x5A);
    r1 = at(0x80FF, 0xFF);
    r2 = at(0x7F00, 0xFF);
    r3 = at(0x0012, 0xFF);
    r4 = at(0xAAAA, 0xFF);
    r5 = at(0x5555, 0xFF);
    s0 = sum(0x12FF, 0x00);
    s1 = sum(0xFFFF, 0x82);
    f0 = masked(0x3F00, 0x35);
    f1 = masked(0xC5C5, 0x35);
    v0 = table[((0x8100u | vb) ^ 0x0081u) & 0xFF];
}
