/* Bit twiddling: population count, bit reversal, parity, leading zeros. */
unsigned char ones, reversed, parity, zeros;
unsigned int swapped;
static unsigned int word = 0x1234;

unsigned char popcount(unsigned int v)
{
    unsigned char n = 0;
    while (v) {
        /* Clears the lowest set bit, so the loop runs once per set bit: 9 times for 0xB5A3. */
        v &= v - 1;
        n++;
    }
    return n;
}

unsigned char reverse8(unsigned char b)
{
    /* Swaps nibbles, then pairs, then neighbouring bits: 0x1E becomes 0xE1, 0xB4 and 0x78. */
    b = (unsigned char)(((b & 0xF0) >> 4) | ((b & 0x0F) << 4));
    b = (unsigned char)(((b & 0xCC) >> 2) | ((b & 0x33) << 2));
    b = (unsigned char)(((b & 0xAA) >> 1) | ((b & 0x55) << 1));
    return b;
}

unsigned char parity16(unsigned int v)
{
    /* Each fold keeps the parity in the lower half; 0x1234 has five set bits and gives 1. */
    v ^= v >> 8;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return (unsigned char)(v & 1);
}

unsigned char clz16(unsigned int v)
{
    unsigned char n = 0;
    /* Without this, zero would shift forever, as bit 15 never becomes set. */
    if (!v)
        return 16;
    while (!(v & 0x8000)) {
        v <<= 1;
        n++;
    }
    return n;
}

void main(void)
{
    ones = popcount(0xB5A3);
    reversed = reverse8(0x1E);
    parity = parity16(0x1234);
    zeros = clz16(0x00F0);
    swapped = (word >> 8) | (word << 8);
    for (;;)
        ;
}
