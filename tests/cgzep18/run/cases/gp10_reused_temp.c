/* warnings allowed */
/* expect r0=16 r1=4 r2=5 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A quotient whose divisor folds away only in a later round: the temporary
   that held the divisor, unread then, holds the quotient now, and the
   store of the routine's value into it stays. */
typedef signed char i8; typedef unsigned char u8; typedef unsigned int u16; typedef unsigned long u32;
u32 g0 = 798627038UL;
u32 g2 = 0xF105C67BUL;
volatile u8 r0, r1, r2;
void run(void)
{
    i8 l0 = (i8)g2;
    u16 l3 = (u16)l0;
    r1 = (u8)((((u32)g0 - (u32)l3) & 7) + 1);
    r0 = (u8)((u32)64 / (u32)((((u32)g0 - (u32)l3) & 7) + 1));
    r2 = (u8)((u32)86 % (u32)((((u32)g0 - (u32)l3) & 15) + 24));
}
void main(void)
{
    run();
}
