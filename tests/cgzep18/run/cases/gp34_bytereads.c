/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect res=-1 r0=9 r1=30 r2=21 r3=49 r4=2 r5=2 r6=2539 */
/* warnings allowed */
/* A word known to hold a byte value, tested through a narrower or a
   signed read: a (signed char) of the low byte orders 0x80..0xff below 0,
   so the test is no unsigned byte compare, and a test of the low byte, or
   a signed read of an unsigned word, bounds nothing that follows. */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
u8 b7f = 0x7f, b80 = 0x80, bff = 0xff, beb = 235;
u16 w7fff = 0x7fff, w8000 = 0x8000, wffff = 0xffff;
volatile u16 vw = 40000, vlow = 0x0105;
volatile i16 res;
volatile u16 r0, r1, r2, r3, r4, r5;
volatile u32 r6;
void run(void)
{
    i16 l1 = (i16)beb;
    i16 a = (i16)b7f, b = (i16)b80, c = (i16)bff, d = bff + 1, e = b80 & 0xff;
    i32 la = (i32)w7fff, lb = (i32)w8000, lc = (i32)wffff;
    u16 u = vw, v = vlow;
    res = ~(i16)((i8)46 != (i8)l1 && (i8)l1 >= (i8)46);
    /* the low byte read signed: 0x80 and above are negative */
    r0 = ((i8)a >= (i8)46 ? 1u : 0u) | ((i8)b >= (i8)46 ? 2u : 0u) | ((i8)c >= (i8)46 ? 4u : 0u) |
         ((i8)d >= (i8)0 ? 8u : 0u) | ((i8)e >= (i8)1 ? 16u : 0u);
    r1 = ((i8)a < (i8)46 ? 1u : 0u) | ((i8)b < (i8)46 ? 2u : 0u) | ((i8)c < (i8)46 ? 4u : 0u) |
         ((i8)d < (i8)1 ? 8u : 0u) | ((i8)e < (i8)100 ? 16u : 0u);
    r2 = ((i8)a > (i8)126 ? 1u : 0u) | ((i8)b > (i8)5 ? 2u : 0u) | ((i8)c > (i8)-2 ? 4u : 0u) |
         ((i8)a <= (i8)126 ? 8u : 0u) | ((i8)b <= (i8)5 ? 16u : 0u) | ((i8)c <= (i8)-2 ? 32u : 0u);
    /* the same of a word held in a long */
    r3 = ((i16)la >= 46 ? 1u : 0u) | ((i16)lb >= 46 ? 2u : 0u) | ((i16)lc >= 46 ? 4u : 0u) |
         ((i16)la < 46 ? 8u : 0u) | ((i16)lb < 46 ? 16u : 0u) | ((i16)lc < 46 ? 32u : 0u) |
         ((i16)lb > 5 ? 64u : 0u) | ((i16)lc <= -2 ? 128u : 0u);
    /* a test of a signed or a narrow read bounds nothing after it */
    r4 = 0;
    if ((i16)u < 10) {
        if (u < 100)
            r4 = 1;
        else
            r4 = 2;
    }
    r5 = 0;
    if ((u8)v < 10) {
        if (v < 100)
            r5 = 1;
        else
            r5 = 2;
    }
    r6 = (u32)(i16)l1 * 7 + (u32)a + (u32)b + (u32)c + (u32)d;
    r6 += (u32)e;
}
void main(void)
{
    run();
}
