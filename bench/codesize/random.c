/* Pseudo-random numbers: a 16-bit Galois LFSR and a xorshift, with a histogram. */
static unsigned int lfsr = 0xACE1;
static unsigned long xs = 2463534242UL;
unsigned char histogram[8];

unsigned int lfsr_next(void)
{
    unsigned int lsb = lfsr & 1;
    lfsr >>= 1;
    if (lsb)
        lfsr ^= 0xB400;
    return lfsr;
}

unsigned long xorshift(void)
{
    xs ^= xs << 13;
    xs ^= xs >> 17;
    xs ^= xs << 5;
    return xs;
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < 200; i++) {
        histogram[lfsr_next() & 7]++;
        histogram[(unsigned char)(xorshift() >> 29)]++;
    }
    for (;;)
        ;
}
