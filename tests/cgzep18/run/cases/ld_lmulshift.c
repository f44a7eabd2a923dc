/* warnings allowed */
/* expect r0=1 r1=1576603368 r2=3829155024 r3=0 r4=0 r5=217748835 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* A product of a widened int shifted by a variable count and compared: the
   shift loop's closing label follows a tree whose operand is that call,
   and the routine entry's name belongs after the call only. */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
u16 g1 = 12070;
u8 g2 = (u8)-4570;
volatile u32 r0, r1, r2, r3, r4, r5;
void main(void)
{
    u8 l0 = (u8)((i8)14751 != (i8)g1 && (i8)g1 >= (i8)14751);
    i16 l1 = 12;
    r0 = l0;
    r1 = (u32)((u32)l1 * (u32)-810974596L) >> ((u32)l0 & 31);
    r2 = (u32)((u32)(i16)g1 * (u32)-810974596L) << ((u32)l0 & 31);
    r3 = (u16)((i32)((u32)((u32)l1 * (u32)-810974596L) >> ((u32)l0 & 31)) != (i32)g2
               && (i32)g2 >= (i32)((u32)((u32)l1 * (u32)-810974596L) >> ((u32)l0 & 31)));
    r4 = (u16)((i32)((u32)((u32)l1 * (u32)-810974596L) >> ((u32)l0 & 31)) == (i32)g2);
    r5 = (u32)((i32)l1 * (i32)(i16)g1 * 12027L) >> ((u8)(l0 + 2) & 31);
}
