/* expect s0=0x81 s1=0x12 s2=0x0 s3=0x80 c0=0x7e c1=0xed c2=0xff c3=0x7f
   t0=0x80 t1=0x12 t2=0xff t3=0x80 b0=0x1 b1=0x0 b2=0x1 b3=0x0 g0=0xaa
   g1=0xaa g2=0x80 g3=0x80 w0=0x21 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Bit n of a byte array set, cleared and toggled with the mask from
   n & 7: every bit position, the first and last bit of a map, a byte
   changed twice in a row, the index a global, a map past other banks. */
static unsigned char set[4], clr[4] = {0xFF, 0xFF, 0xFF, 0xFF}, tog[4];
unsigned char pad1[200], pad2[200];
unsigned char far_map[130];
volatile unsigned char s0, s1, s2, s3, c0, c1, c2, c3, t0, t1, t2, t3;
volatile unsigned char b0, b1, b2, b3, g0, g1, g2, g3, w0;
unsigned char gn;
const unsigned char ns[6] = {0, 7, 9, 12, 31, 0};

static void mark(unsigned char n) { set[n >> 3] |= (unsigned char)(1 << (n & 7)); }
static void unmark(unsigned char n) { clr[n >> 3] &= (unsigned char)~(1 << (n & 7)); }
static void flip(unsigned char n) { tog[n >> 3] ^= (unsigned char)(1 << (n & 7)); }
static unsigned char busy(unsigned char n) { return (set[n >> 3] >> (n & 7)) & 1; }
static void mark_global(void) { far_map[gn >> 3] |= (unsigned char)(1 << (gn & 7)); }

void main(void)
{
    unsigned char i;
    for (i = 0; i < 5; i++) {
        mark(ns[i]);
        unmark(ns[i]);
        flip(ns[i]);
    }
    flip(ns[5]);
    flip(ns[5]);
    flip(ns[5]);
    s0 = set[0]; s1 = set[1]; s2 = set[2]; s3 = set[3];
    c0 = clr[0]; c1 = clr[1]; c2 = clr[2]; c3 = clr[3];
    for (i = 16; i < 24; i++)
        flip(i);
    flip(20);
    flip(20);
    t0 = tog[0]; t1 = tog[1]; t2 = tog[2]; t3 = tog[3];
    b0 = busy(7); b1 = busy(8); b2 = busy(9); b3 = busy(30);
    for (gn = 1; gn < 16; gn += 2)
        mark_global();
    gn = 23;
    mark_global();
    gn = 255;
    mark_global();
    pad1[0] = pad2[0] = 1;
    w0 = pad1[0];
    g0 = far_map[0]; g1 = far_map[1]; g2 = far_map[2]; g3 = far_map[31];
    w0 = 0x01;
    gn = 5;
    w0 |= (unsigned char)(1 << (gn & 7));
}
