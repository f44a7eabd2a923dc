/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect res=4123014047 */
/* warnings allowed */
/* An operation done by a run-time routine whose operands both call it: the
   right one is stored into the routine's parameter first, so the left one,
   computed into W last, waits in a temporary too; its call would overwrite
   the stored byte. A function called in both its arguments alike. */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
u8 g0 = 117;
u16 g2 = 61677;
i8 e1 = 0, e2 = -6;
i16 w1 = 1000, w2 = 7;
u32 res;
u8 mix(u8 k, u8 j)
{
    return (u8)(k * 3 + j);
}
void run(void)
{
    u8 i;
    i32 l0 = 0;
    u32 l1 = 0;
    for (i = 0; i < 3; i++) {
        l0 = (i32)((i8)((i8)((i32)-6 ^ (i32)((i8)l1 % (i8)(((i8)g2 & 15) + 1))) % (i8)((((i8)((i8)((u16)l0 > g2 ? (u16)l0 : g2) % (i8)((((i8)g0 | (i8)-64) & 15) + 1))) & 15) + 1)));
        res = res * 31 + (u32)l0;
    }
    /* both operands of a routine's operation call it */
    res = res * 31 + (u8)((i8)(e2 ^ (i8)(e1 % 14)) % (i8)((i8)(e2 % 5) + 3));
    res = res * 31 + (u16)((i16)(w1 / (i16)(w2 + 1)) / (i16)((i16)(w1 % 13) + 2));
    res = res * 31 + mix(mix(g0, 1), mix(2, g0));
}
void main(void)
{
    run();
}
