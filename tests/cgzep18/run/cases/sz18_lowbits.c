/* expect r0=0x23b6 r1=0xf069 r2=2 r3=0x0b */
/* Tests of a value whose upper bytes are known zero: a 16-bit Galois
   shift register whose low bit is kept as an int, and a byte mask kept
   as a long, each tested for zero after other work. */
volatile unsigned int r0, r1;
volatile unsigned char r2, r3;
static unsigned int lfsr = 0xACE1;
unsigned long wide = 0x00020000ul;

unsigned int step(void)
{
    unsigned int lsb = lfsr & 1;
    lfsr >>= 1;
    if (lsb)
        lfsr ^= 0xB400;
    return lfsr;
}

unsigned char lowset(unsigned long v)
{
    unsigned long m = v & 0x80;
    wide >>= 1;
    if (m)
        return 1;
    return 2;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 20; i++)
        step();
    r0 = lfsr;
    for (i = 0; i < 9; i++)
        step();
    r1 = lfsr;
    r2 = lowset(0xffffff7ful);
    r3 = lowset(0x80ul) + lowset(0x00010000ul) * 5;
}
