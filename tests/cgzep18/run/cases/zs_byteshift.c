/* expect s1=0x2100 s2=0x84 s3=0x2108 s4=0x1084 s5=0x8000 s6=0x1 s9=-120 s10=-3823 s11=-1
   s13=0x65432100 s14=0x876543 s15=0x43210000 s16=0x8765 s17=0x21000000 s18=0x87 s19=0x1D950C84
   s20=0x21D950C8 s21=0x80000000 s22=0x1 s29=-7903933 s30=-30875 s31=-121 s32=-505851704 s33=-1
   a7=0x2100 a8=0x84 a12=-120 a23=0x65432100 a24=0x876543 a25=0x43210000 a26=0x8765 a27=0x21000000
   a28=0x87 a34=-7903933 a35=-30875 a36=-121 */
/* x <<= k and x >>= k of ints and longs by whole bytes and by other
   counts, and x = y << k, y >> k by whole bytes, in place too. */
volatile unsigned int ui = 0x8421;
volatile int si = -30584;
volatile unsigned long ul = 0x87654321UL;
volatile long sl = -2023406815L;
volatile unsigned int s1, s2, s3, s4, s5, s6, a7, a8;
volatile int s9, s10, s11, a12;
volatile unsigned long s13, s14, s15, s16, s17, s18, s19, s20, s21, s22, a23, a24, a25, a26, a27, a28;
volatile long s29, s30, s31, s32, s33, a34, a35, a36;

void main(void)
{
    s1 = ui;
    s1 <<= 8;
    s2 = ui;
    s2 >>= 8;
    s3 = ui;
    s3 <<= 3;
    s4 = ui;
    s4 >>= 3;
    s5 = ui;
    s5 <<= 15;
    s6 = ui;
    s6 >>= 15;
    s9 = si;
    s9 >>= 8;
    s10 = si;
    s10 >>= 3;
    s11 = si;
    s11 >>= 15;
    s13 = ul;
    s13 <<= 8;
    s14 = ul;
    s14 >>= 8;
    s15 = ul;
    s15 <<= 16;
    s16 = ul;
    s16 >>= 16;
    s17 = ul;
    s17 <<= 24;
    s18 = ul;
    s18 >>= 24;
    s19 = ul;
    s19 <<= 2;
    s20 = ul;
    s20 >>= 2;
    s21 = ul;
    s21 <<= 31;
    s22 = ul;
    s22 >>= 31;
    s29 = sl;
    s29 >>= 8;
    s30 = sl;
    s30 >>= 16;
    s31 = sl;
    s31 >>= 24;
    s32 = sl;
    s32 >>= 2;
    s33 = sl;
    s33 >>= 31;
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
