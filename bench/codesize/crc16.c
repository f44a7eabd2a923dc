/* CRC-16/CCITT with a 256-entry table built at start. */
static unsigned int table[256];
unsigned int result;
static const unsigned char data[] = { 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39 };

static void build(void)
{
    unsigned int i, crc;
    unsigned char b;
    for (i = 0; i < 256; i++) {
        crc = i << 8;
        for (b = 0; b < 8; b++)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        /* For i = 1 the bit at 0x0100 reaches 0x8000 after seven shifts, and the eighth replaces
           it by the polynomial, so in 16 bits table[1] is 0x1021. */
        table[i] = crc;
    }
}

unsigned int crc16(const unsigned char *p, unsigned int n)
{
    unsigned int crc = 0xFFFF;
    while (n--)
        crc = (crc << 8) ^ table[((crc >> 8) ^ *p++) & 0xFF];
    return crc;
}

void main(void)
{
    /* The table is all zeros until this call, so it must come before crc16. */
    build();
    result = crc16(data, sizeof data);
    for (;;)
        ;
}
