/* expect bad=0 n=242 first=63 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte of an unsigned word or long shifted right by a constant, masked:
   every count 1 to 7 into the byte below, masks taking bits from one byte
   or from both, and the 6, 12 and 18 bit fields of a long. */
volatile unsigned int ws[6] = {0xFFFFu, 0x8001u, 0x1234u, 0xA5C3u, 0x0000u, 0x7F80u};
volatile unsigned long ls[4] = {0xFFFFFFFFUL, 0x80000001UL, 0x12345678UL, 0xA5C3961EUL};
const unsigned char want[242] = {
    63, 255, 1, 128, 15, 63, 255, 1, 128, 15, 63, 255,
    1, 128, 15, 63, 255, 1, 128, 15, 63, 255, 1, 128,
    15, 63, 255, 1, 128, 15, 63, 255, 1, 128, 15, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 26, 26,
    0, 0, 10, 13, 141, 1, 128, 13, 6, 70, 0, 0,
    6, 35, 35, 1, 0, 3, 17, 145, 1, 128, 1, 8,
    72, 0, 0, 8, 36, 36, 0, 0, 4, 33, 225, 1,
    128, 1, 48, 112, 0, 0, 0, 56, 184, 0, 128, 8,
    28, 92, 0, 0, 12, 46, 46, 0, 0, 14, 23, 151,
    1, 128, 7, 11, 75, 1, 0, 11, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 192, 0, 128, 0,
    32, 224, 0, 128, 0, 48, 240, 0, 128, 0, 56, 248,
    0, 128, 8, 60, 252, 0, 128, 12, 62, 254, 0, 128,
    14, 63, 255, 1, 128, 15, 63, 63, 63, 255, 127, 1,
    255, 31, 0, 0, 0, 0, 0, 0, 0, 16, 25, 5,
    13, 103, 43, 0, 35, 2, 24, 57, 48, 97, 75, 1,
    92, 20
};
volatile unsigned char first, bad, n;
unsigned int gw;
unsigned long gl;

void check(unsigned char v)
{
    if (n == 0)
        first = v;
    if (v != want[n])
        bad++;
    n++;
}

#define WORD(K) \
    static void w##K(unsigned int x) \
    { \
        gw = x; \
        check((gw >> K) & 63); \
        check((unsigned char)(x >> K)); \
        check((gw >> K) & 1); \
        check((x >> K) & 0x80); \
        check((gw >> K) & 0x0F); \
    }
WORD(1)
WORD(2)
WORD(3)
WORD(4)
WORD(5)
WORD(6)
WORD(7)

void longs(unsigned long x)
{
    gl = x;
    check((gl >> 6) & 63);
    check((x >> 12) & 63);
    check((gl >> 18) & 63);
    check((unsigned char)(x >> 4));
    check((gl >> 9) & 0x7F);
    check((x >> 15) & 1);
    check((unsigned char)(gl >> 20));
    check((x >> 27) & 0x1F);
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 6; i++) {
        w1(ws[i]);
        w2(ws[i]);
        w3(ws[i]);
        w4(ws[i]);
        w5(ws[i]);
        w6(ws[i]);
        w7(ws[i]);
    }
    for (i = 0; i < 4; i++)
        longs(ls[i]);
}
