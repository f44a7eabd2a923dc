/* expect tr6=0xFFFFFFFB r1=-5 r2=-66 r3=-5 r4=-66 r5=-100 r6=-300 r7=0x1FB r8=2 r9=-2 r10=0 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* A quotient of a zero-extended value by a negative divisor is negative:
   widened to long, directly or through a shift by a compare that folds
   away, or masked, it is no unsigned byte or word. The divisors are
   globals never written, so their known values fold in; the dividends come
   from volatiles and stay unknown. */
typedef signed char i8;
typedef unsigned char u8;
typedef int i16;
typedef unsigned int u16;
typedef long i32;
typedef unsigned long u32;
volatile u32 tr6;
volatile i32 r1, r2, r3, r4, r5, r6, r7, r8, r9, r10;
volatile u8 vb = 200, v5 = 5;
volatile u16 vw = 300;
i8 g1 = -48;
u8 g2 = 0xEE;
i32 g3 = 126843767L;
i8 m1 = -1, m3 = -3;
i16 w1 = -1;

void main(void)
{
    u8 l1 = 5;
    u8 b = vb, c = v5;
    u16 w = vw;
    g3 = (i32)((i16)((i16)(-(u32)l1) / (i16)((((u8)8 >> ((u8)g1 & 7)) & 7) + 1)) >>
               (i16)((u32)((u16)g3 & (u16)g2) == (u32)(i16)g1));
    tr6 = g3;
    r1 = (i32)((i16)c / m1);
    r2 = (i32)((i16)b / m3);
    r3 = (i32)(((i16)c / -1) >> (i16)((u32)((u16)g3 & (u16)g2) == (u32)(i16)g1));
    r4 = (i32)(((i16)b / -3) >> (i16)((u32)((u16)g3 & (u16)g2) == (u32)(i16)g1));
    r5 = (i32)w / m3;
    r6 = (i32)((i16)w / w1);
    r7 = ((i16)c / m1) & 0x1FF;
    r8 = (i32)((i16)b % m3);
    r9 = (i32)(i8)((i16)c / -2);
    r10 = (i32)((u16)c / 0xFFFFu);
}
