/* expect m0=0x0 m1=0x7e m2=0xff m3=0xff m4=0xfd m5=0xff m6=0xff m7=0x3f
   k0=0xfe k1=0xf7 k2=0xef k3=0x7f k4=0xfd k5=0x7f j0=0xfd j1=0x7f j2=0xfe
   j3=0x7f */
/* A byte mask with one bit clear, ~(1 << (n & 7)), from a byte where it
   lies and from one computed: bits 0, 3, 4 and 7 and counts past 7, and
   as the AND of a bitmap's byte. */
static unsigned char map[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const unsigned char ns[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 33, 62, 63};
volatile unsigned char m0, m1, m2, m3, m4, m5, m6, m7;
volatile unsigned char k0, k1, k2, k3, k4, k5, j0, j1, j2, j3;
volatile unsigned char in[6] = {0, 3, 4, 7, 9, 255};
unsigned char out[6];

static void unmark(unsigned char n) { map[n >> 3] &= (unsigned char)~(1 << (n & 7)); }
unsigned char hole(unsigned char n) { return (unsigned char)~(1 << (n & 7)); }
unsigned char hole_next(unsigned char n) { return (unsigned char)~(1 << ((unsigned char)(n + 1) & 7)); }

void main(void)
{
    unsigned char i;
    for (i = 0; i < 13; i++)
        unmark(ns[i]);
    m0 = map[0]; m1 = map[1]; m2 = map[2]; m3 = map[3];
    m4 = map[4]; m5 = map[5]; m6 = map[6]; m7 = map[7];
    for (i = 0; i < 6; i++)
        out[i] = hole(in[i]);
    k0 = out[0]; k1 = out[1]; k2 = out[2]; k3 = out[3]; k4 = out[4]; k5 = out[5];
    j0 = hole_next(0);
    j1 = hole_next(6);
    j2 = hole_next(7);
    j3 = hole_next(254);
}
