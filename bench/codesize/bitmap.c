/* A bitmap allocator of 64 blocks: set, clear, test, find the first free. */
static unsigned char map[8];
signed char got[10];

/* The upper bits of n pick the byte and the low three the bit: block 10 is byte 1, mask 0x04. */
static void mark(unsigned char n) { map[n >> 3] |= (unsigned char)(1 << (n & 7)); }
static void unmark(unsigned char n) { map[n >> 3] &= (unsigned char)~(1 << (n & 7)); }
static unsigned char busy(unsigned char n) { return (map[n >> 3] >> (n & 7)) & 1; }

signed char alloc(void)
{
    unsigned char i, b;
    for (i = 0; i < sizeof map; i++) {
        /* Past this test the byte has a clear bit, so the inner loop finds a block. */
        if (map[i] == 0xFF)
            continue;
        for (b = 0; b < 8; b++)
            if (!busy((unsigned char)(i * 8 + b))) {
                mark((unsigned char)(i * 8 + b));
                return (signed char)(i * 8 + b);
            }
    }
    return -1;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 10; i++)
        got[i] = alloc();
    unmark(3);
    unmark(7);
    /* The lowest free block wins, so this gives 3 while 7 stays free. */
    got[0] = alloc();
    for (;;)
        ;
}
