/* expect c0=0xb203 c1=0xffff x0=0x5b x1=0xa5 x2=0x1 x3=0xce s0=0xe0 s1=0xd6 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A program-memory byte XORed with a byte in RAM inside a larger
   expression: both operand orders, the result indexing a word table (a
   table-driven CRC step) and added to, over bytes 0, 0x7f, 0x80, 0xff. */
static const unsigned char data[] = {0x00, 0x7F, 0x80, 0xFF, 0x31, 0x32};
static unsigned int table[256];
volatile unsigned int c0, c1;
volatile unsigned char x0, x1, x2, x3, s0, s1;
volatile unsigned char start = 0x5A;
unsigned char hb;

static unsigned int step(unsigned int crc, unsigned char i)
{
    return (crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF];
}

static unsigned int step2(unsigned int crc, unsigned char i)
{
    return (crc << 8) ^ table[(data[i] ^ (crc >> 8)) & 0xFF];
}

void main(void)
{
    unsigned int i, crc = 0xFFFF;
    unsigned char k, s = 0;
    hb = start;
    for (i = 0; i < 256; i++)
        table[i] = i * 0x0101u ^ 0x1021u;
    for (k = 0; k < 6; k++)
        crc = step(crc, k);
    c0 = crc;
    for (k = 0; k < 6; k++)
        crc = step2(crc, k);
    c1 = crc;
    x0 = (unsigned char)((data[0] ^ hb) + 1);
    x1 = (unsigned char)((hb ^ data[1]) + 0x80);
    x2 = (unsigned char)((data[2] ^ hb) - 0xD9);
    x3 = (unsigned char)((hb ^ data[3]) + 0x29);
    for (k = 0; k < 6; k++)
        s = (unsigned char)(s + (data[k] ^ hb) + k);
    s0 = s;
    s1 = (unsigned char)((hb ^ data[4]) << 1);
}
