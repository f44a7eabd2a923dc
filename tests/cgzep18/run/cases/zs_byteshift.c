/* expect c1=0x2100 c2=0x84 c3=0x2108 c4=0x1084 c5=0x8000 c6=0x1 c9=-120 c10=-3823 c11=-1
   c13=0x65432100 c14=0x876543 c15=0x43210000 c16=0x8765 c17=0x21000000 c18=0x87 c19=0x1D950C84
   c20=0x21D950C8 c21=0x80000000 c22=0x1 c29=-7903933 c30=-30875 c31=-121 c32=-505851704 c33=-1
   a7=0x2100 a8=0x84 a12=-120 a23=0x65432100 a24=0x876543 a25=0x43210000 a26=0x8765 a27=0x21000000
   a28=0x87 a34=-7903933 a35=-30875 a36=-121 */
/* x <<= k and x >>= k of ints and longs by whole bytes and by other
   counts, and x = y << k, y >> k by whole bytes, in place too. */
volatile unsigned int ui = 0x8421;
volatile int si = -30584;
volatile unsigned long ul = 0x87654321UL;
volatile long sl = -2023406815L;
volatile unsigned int c1, c2, c3, c4, c5, c6, a7, a8;
volatile int c9, c10, c11, a12;
volatile unsigned long c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, a23, a24, a25, a26, a27, a28;
volatile long c29, c30, c31, c32, c33, a34, a35, a36;

void main(void)
{
    c1 = ui;
    c1 <<= 8;
    c2 = ui;
    c2 >>= 8;
    c3 = ui;
    c3 <<= 3;
    c4 = ui;
    c4 >>= 3;
    c5 = ui;
    c5 <<= 15;
    c6 = ui;
    c6 >>= 15;
    c9 = si;
    c9 >>= 8;
    c10 = si;
    c10 >>= 3;
    c11 = si;
    c11 >>= 15;
    c13 = ul;
    c13 <<= 8;
    c14 = ul;
    c14 >>= 8;
    c15 = ul;
    c15 <<= 16;
    c16 = ul;
    c16 >>= 16;
    c17 = ul;
    c17 <<= 24;
    c18 = ul;
    c18 >>= 24;
    c19 = ul;
    c19 <<= 2;
    c20 = ul;
    c20 >>= 2;
    c21 = ul;
    c21 <<= 31;
    c22 = ul;
    c22 >>= 31;
    c29 = sl;
    c29 >>= 8;
    c30 = sl;
    c30 >>= 16;
    c31 = sl;
    c31 >>= 24;
    c32 = sl;
    c32 >>= 2;
    c33 = sl;
    c33 >>= 31;
    a7 = ui << 8;
    a8 = ui;
    a8 = a8 >> 8;
    a12 = si >> 8;
    a23 = ul;
    a23 = a23 << 8;
    a24 = ul >> 8;
    a25 = ul;
    a25 = a25 << 16;
    a26 = ul >> 16;
    a27 = ul;
    a27 = a27 << 24;
    a28 = ul >> 24;
    a34 = sl;
    a34 = a34 >> 8;
    a35 = sl >> 16;
    a36 = sl;
    a36 = a36 >> 24;
}
