/* expect a1=0x6D a2=0xD5 a3=0xA9 a4=0x51 a5=0xA1 c1=0xDE c2=0xBC c3=0x78 c4=0xF0 c5=0xE0 d1=0x4B
   d2=0x3C d3=0x7 d4=0x1A d5=0x14 e1=0x77 e2=0x3B e3=0x1D e4=0xE e5=0x7 f1=-37 f2=-20 f3=-9 f4=-6
   g1=-46 g2=-23 g3=-12 g4=-6 w1=0x6B47 w2=0xD68D w3=0xAD19 x1=0x5AD0 x2=0x2D69 x3=0x16B5 v1=0x6944
   v2=0x2D28 y1=-9520 y2=-4759 y3=-2379 z1=-9647 z2=-4824 l1=0x6B478FC3 l2=0xD68F1F85 l3=0x5AD1E3F1
   k1=0x69458DC0 k2=0x5A516370 n1=-623771663 n2=-311885831 q1=-632193168 a6=0x41 a7=0x81 c6=0xC0
   c7=0x80 d6=0x13 d7=0x10 e6=0x3 e7=0x1 t8=0xA6 z8=0x59 sb=0xD cnt=0x5 t16=0x9C35 z16=0x63CA */
/* Shifts by 1 to 7 of computed bytes, ints and longs, signed and unsigned,
   on a copy of a variable and in place on a temporary; each bit of a byte
   and of an int tested both ways; a byte counted up. */
volatile unsigned char u8 = 0xB5, m8 = 0xA6;
/* The bits of s8 are 0xB5, the same as u8, so signed and unsigned right shifts differ only in what
   enters at the top. sc is 0xFD: bits 7 and 0 set, bit 1 clear. */
volatile signed char s8 = -75, sc = -3;
volatile unsigned int u16 = 0xB5A3, m16 = 0x9C35;
/* As 16 bits this is 0xB5A3, the pattern of u16. */
volatile int s16 = -19037;
volatile unsigned long u32 = 0xB5A3C7E1;
volatile long s32 = -1247543327;
/* Volatile operands must be read at run time, so the shifts cannot be folded to constants, and
   each volatile result must really be stored. */
volatile unsigned char a1, a2, a3, a4, a5, c1, c2, c3, c4, c5;
volatile unsigned char d1, d2, d3, d4, d5, e1, e2, e3, e4, e5;
volatile signed char f1, f2, f3, f4, g1, g2, g3, g4;
volatile unsigned int w1, w2, w3, x1, x2, x3, v1, v2;
volatile int y1, y2, y3, z1, z2;
volatile unsigned long l1, l2, l3, k1, k2;
volatile long n1, n2, q1;
volatile unsigned char t8, z8, sb, cnt;
volatile unsigned char a6, a7, c6, c7, d6, d7, e6, e7;
volatile unsigned int t16, z16;

void main(void)
{
    unsigned char i;
    /* u8 is promoted to int, so the bit shifted out of the byte lives until the cast: 0xB5 << 1 is
       0x16A, ^ 7 gives 0x16D, stored as 0x6D. */
    a1 = (unsigned char)((u8 << 1) ^ 7);
    a2 = (unsigned char)((u8 << 2) | 1);
    a3 = (unsigned char)((u8 << 3) | 1);
    a4 = (unsigned char)((u8 << 4) | 1);
    a5 = (unsigned char)((u8 << 5) | 1);
    /* The inner cast makes the shift operand a computed byte, 0xB5 ^ 0x5A = 0xEF; shifted by 1 it
       is 0x1DE, stored as 0xDE. */
    c1 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 1);
    c2 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 2);
    c3 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 3);
    c4 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 4);
    c5 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 5);
    /* Zeros enter from the left: 0xB5 >> 1 = 0x5A, and ^ 0x11 gives 0x4B. */
    d1 = (unsigned char)((u8 >> 1) ^ 0x11);
    d2 = (unsigned char)((u8 >> 2) ^ 0x11);
    d3 = (unsigned char)((u8 >> 3) ^ 0x11);
    d4 = (unsigned char)((u8 >> 4) ^ 0x11);
    d5 = (unsigned char)((u8 >> 5) ^ 0x11);
    e1 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 1);
    e2 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 2);
    e3 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 3);
    e4 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 4);
    e5 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 5);
    /* Only the low two bits of u8 (01) survive a shift by 6, giving 0x40, then 0x41 with the
       constant. */
    a6 = (unsigned char)((u8 << 6) | 1);
    a7 = (unsigned char)((u8 << 7) | 1);
    c6 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 6);
    c7 = (unsigned char)((unsigned char)(u8 ^ 0x5A) << 7);
    d6 = (unsigned char)((u8 >> 6) ^ 0x11);
    d7 = (unsigned char)((u8 >> 7) ^ 0x11);
    e6 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 6);
    e7 = (unsigned char)((unsigned char)(u8 ^ 0x5A) >> 7);
    /* The expected values need a sign-extending shift that rounds down: -75 >> 1 is -38, and
       flipping bit 0 gives -37. */
    f1 = (signed char)((s8 >> 1) ^ 1);
    f2 = (signed char)((s8 >> 2) ^ 1);
    f3 = (signed char)((s8 >> 3) ^ 1);
    f4 = (signed char)((s8 >> 4) ^ 1);
    /* -75 ^ 0x11 is -92, so the shifts give -46, -23, -12 and -6; the last two are rounded down. */
    g1 = (signed char)((signed char)(s8 ^ 0x11) >> 1);
    g2 = (signed char)((signed char)(s8 ^ 0x11) >> 2);
    g3 = (signed char)((signed char)(s8 ^ 0x11) >> 3);
    g4 = (signed char)((signed char)(s8 ^ 0x11) >> 4);
    /* Int has 16 bits here, so no cast is needed to drop the carry: 0x16B46 becomes 0x6B46, then
       0x6B47. */
    w1 = (u16 << 1) ^ 1;
    w2 = (u16 << 2) ^ 1;
    w3 = (u16 << 3) ^ 1;
    x1 = (u16 >> 1) ^ 1;
    x2 = (u16 >> 2) ^ 1;
    x3 = (u16 >> 3) ^ 1;
    v1 = (u16 ^ 0x0101) << 1;
    v2 = (u16 ^ 0x0101) >> 2;
    /* -19037 >> 1 rounds down to -9519, and ^ 1 makes it -9520. */
    y1 = (s16 >> 1) ^ 1;
    y2 = (s16 >> 2) ^ 1;
    y3 = (s16 >> 3) ^ 1;
    z1 = (s16 ^ 0x0101) >> 1;
    z2 = (s16 ^ 0x0101) >> 2;
    l1 = (u32 << 1) ^ 1;
    l2 = (u32 << 2) ^ 1;
    l3 = (u32 >> 1) ^ 1;
    /* The shifted temporary is 0xB4A2C6E0; its top bit is lost to the left and replaced by 0 to
       the right. */
    k1 = (u32 ^ 0x01010101) << 1;
    k2 = (u32 ^ 0x01010101) >> 1;
    n1 = (s32 >> 1) ^ 1;
    n2 = (s32 >> 2) ^ 1;
    q1 = (s32 ^ 0x01010101) >> 1;
    /* Both start at zero because the tests below only OR bits in. */
    t8 = 0;
    z8 = 0;
    if (m8 & 0x01) t8 |= 0x01;
    if (m8 & 0x02) t8 |= 0x02;
    if (m8 & 0x04) t8 |= 0x04;
    if (m8 & 0x08) t8 |= 0x08;
    if (m8 & 0x10) t8 |= 0x10;
    if (m8 & 0x20) t8 |= 0x20;
    if (m8 & 0x40) t8 |= 0x40;
    if (m8 & 0x80) t8 |= 0x80;
    /* The inverted tests collect the complement, so t8 and z8 (0xA6 and 0x59) share no bit and
       together make 0xFF. */
    if (!(m8 & 0x01)) z8 |= 0x01;
    if (!(m8 & 0x02)) z8 |= 0x02;
    if (!(m8 & 0x04)) z8 |= 0x04;
    if (!(m8 & 0x08)) z8 |= 0x08;
    if (!(m8 & 0x10)) z8 |= 0x10;
    if (!(m8 & 0x20)) z8 |= 0x20;
    if (!(m8 & 0x40)) z8 |= 0x40;
    if (!(m8 & 0x80)) z8 |= 0x80;
    sb = 0;
    /* The sign bit is tested both ways, so exactly one of 1 and 2 is set; with 4 and 8 the result
       is 0x0D. */
    if (sc & 0x80) sb |= 1;
    if (!(sc & 0x80)) sb |= 2;
    if (sc & 0x01) sb |= 4;
    if (!(sc & 0x02)) sb |= 8;
    t16 = 0;
    z16 = 0;
    /* Shifting zero leaves both words zero for the tests that follow. */
    for (i = 0; i < 16; i++) {
        t16 <<= 1;
        z16 <<= 1;
    }
    if (m16 & 0x0001) t16 |= 0x0001;
    if (m16 & 0x0002) t16 |= 0x0002;
    if (m16 & 0x0004) t16 |= 0x0004;
    if (m16 & 0x0008) t16 |= 0x0008;
    if (m16 & 0x0010) t16 |= 0x0010;
    if (m16 & 0x0020) t16 |= 0x0020;
    if (m16 & 0x0040) t16 |= 0x0040;
    if (m16 & 0x0080) t16 |= 0x0080;
    if (m16 & 0x0100) t16 |= 0x0100;
    if (m16 & 0x0200) t16 |= 0x0200;
    if (m16 & 0x0400) t16 |= 0x0400;
    if (m16 & 0x0800) t16 |= 0x0800;
    if (m16 & 0x1000) t16 |= 0x1000;
    if (m16 & 0x2000) t16 |= 0x2000;
    if (m16 & 0x4000) t16 |= 0x4000;
    if (m16 & 0x8000) t16 |= 0x8000;
    /* As with the byte, z16 ends as the complement of t16: 0x63CA against 0x9C35. */
    if (!(m16 & 0x0001)) z16 |= 0x0001;
    if (!(m16 & 0x0002)) z16 |= 0x0002;
    if (!(m16 & 0x0004)) z16 |= 0x0004;
    if (!(m16 & 0x0008)) z16 |= 0x0008;
    if (!(m16 & 0x0010)) z16 |= 0x0010;
    if (!(m16 & 0x0020)) z16 |= 0x0020;
    if (!(m16 & 0x0040)) z16 |= 0x0040;
    if (!(m16 & 0x0080)) z16 |= 0x0080;
    if (!(m16 & 0x0100)) z16 |= 0x0100;
    if (!(m16 & 0x0200)) z16 |= 0x0200;
    if (!(m16 & 0x0400)) z16 |= 0x0400;
    if (!(m16 & 0x0800)) z16 |= 0x0800;
    if (!(m16 & 0x1000)) z16 |= 0x1000;
    if (!(m16 & 0x2000)) z16 |= 0x2000;
    if (!(m16 & 0x4000)) z16 |= 0x4000;
    if (!(m16 & 0x8000)) z16 |= 0x8000;
    cnt = 0;
    /* cnt is volatile, so each of the five steps reads and writes it. */
    for (i = 0; i < 5; i++)
        cnt++;
}
