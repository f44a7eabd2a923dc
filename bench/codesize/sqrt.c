/* Integer square root and a 32-bit by 16-bit division by shifting. */
unsigned int root;
unsigned long quotient;
unsigned int remainder_;

unsigned int isqrt(unsigned long v)
{
    unsigned long bit = 1UL << 30, r = 0;
    /* This finds the highest power of four not above v; for v = 0 the bit drops to 0 and the
       result is 0. */
    while (bit > v)
        bit >>= 2;
    while (bit) {
        /* v keeps what is left after the root bits found so far, so the result is rounded down. */
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return (unsigned int)r;
}

unsigned long divide(unsigned long n, unsigned int d, unsigned int *rem)
{
    unsigned long q = 0, r = 0;
    signed char i;
    for (i = 31; i >= 0; i--) {
        /* The bits of n come down from the top. r is below d after each step, so the final
           remainder fits an unsigned int: 123456789 by 1000 gives 123456, remainder 789. */
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= 1UL << i;
        }
    }
    *rem = (unsigned int)r;
    return q;
}

void main(void)
{
    root = isqrt(1000000UL);
    quotient = divide(123456789UL, 1000, &remainder_);
    for (;;)
        ;
}
