/* Fletcher-16 and a two's complement byte sum, as serial protocols use. */
unsigned int fletcher;
unsigned char sum;
static unsigned char frame[16] = { 0x02, 0x10, 0x7F, 0x33, 0x40, 0x55, 0xAA, 0x01 };

unsigned int fletcher16(const unsigned char *p, unsigned char n)
{
    /* Both sums are reduced modulo 255 after each byte, so they stay below 255 and b fits the high
       byte of the result. */
    unsigned int a = 0, b = 0;
    while (n--) {
        a = (a + *p++) % 255;
        b = (b + a) % 255;
    }
    return (b << 8) | a;
}

unsigned char twosum(const unsigned char *p, unsigned char n)
{
    unsigned char s = 0;
    while (n--)
        s += *p++;
    /* The summed bytes plus this value give 0 modulo 256: the eight bytes in main add up to 516,
       which leaves 4 in s, so 0xFC is returned. */
    return (unsigned char)-s;
}

void main(void)
{
    fletcher = fletcher16(frame, sizeof frame);
    sum = twosum(frame, 8);
    for (;;)
        ;
}
