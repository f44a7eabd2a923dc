/* warnings allowed */
/* expect r0=65535 r1=65535 r2=65534 r3=0 r4=65535 r5=65535 r6=32767 r7=1 r8=65535 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An unsigned word or-ed with a constant of all ones (a signed remainder
   folded to -1) is the word's ones, widened with zeros, not a signed -1
   widened with ones; the other operators with the same operands. */
typedef unsigned int u16; typedef long i32; typedef unsigned long u32; typedef int i16;
const i16 c0 = -5;
i32 g0 = 513926383L;
volatile i16 v = 5;
volatile u32 r0, r1, r2, r3, r4, r5, r6, r7, r8;
void main(void)
{
    i16 a = v;
    r0 = (u32)((u16)(c0 % 4) | (u16)(a == 5));
    r1 = (u32)((u16)((i16)g0 % 4) | (u16)(a != 5));
    r2 = (u32)((u16)(c0 % 4) ^ (u16)(a == 5));
    r3 = (u32)((u16)(c0 % 4) + (u16)(a == 5));
    r4 = (u32)((u16)(c0 % 4) & (u16)(a == 5 ? 0xFFFF : 0));
    r5 = (u32)((u16)(c0 % 4) * (u16)(a == 5));
    r6 = (u32)((u16)(c0 % 4) >> (u16)(a == 5));
    r7 = (u32)((u16)(c0 % 4) > (u16)(a == 5));
    r8 = (u32)((u16)(c0 % 4) - (u16)(a != 5));
}
