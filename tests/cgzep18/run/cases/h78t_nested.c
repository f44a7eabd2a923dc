/* expect r0=0x13 r1=0xDB r2=0x21 r3=0x79B5 r4=0xEA1 r5=0xDCB r6=0x79B5 r7=0xEDCAA449 r8=0xEF42 r9=0xEDCD3027 r10=0xD800000 r11=0xEDCB2908 r12=0x1 r13=0x2 r14=0x6500 */
/* Nested expressions of every size computed through temporaries: sums,
   differences, bit operations, negation, conversions, shifts by constant
   and variable counts, compares as values. */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
volatile u8 a8 = 200, b8 = 100, c8 = 7;
volatile i8 s8 = -5;
volatile i16 a16 = 30000, b16 = -1234, c16 = 77;
volatile u16 u16a = 0xF00F;
volatile i32 a32 = 0x12345678L, b32 = -99999L;
volatile u32 u32a = 0x80000001UL;
volatile u8 r0, r1, r2, r12;
volatile i16 r3, r4, r5, r6, r13;
volatile i32 r7, r8, r9, r10, r11;
volatile u16 r14;

void main(void)
{
    r0 = (u8)((u8)(a8 + b8) ^ (u8)(c8 - a8));
    r1 = (u8)((u8)(a8 & 0xF0) | (u8)~b8);
    r2 = (u8)(-(i8)s8 + (i8)(c8 << 2));
    r3 = (i16)((i16)(a16 - b16) - c16);
    r4 = (i16)((i16)s8 + (i16)(a16 >> 3));
    r5 = (i16)((u16)u16a >> 4) + (i16)(b16 >> 2);
    r6 = (i16)(a16 - b16 - c16);
    r7 = (i32)((i32)a16 * 1 + (i32)(a32 ^ b32));
    r8 = (i32)((i32)(u32)u16a + (i32)s8 - (i32)a8);
    r9 = (i32)(-(a32 + b32));
    r10 = (i32)((u32a >> c8) | ((u32)a8 << 20));
    r11 = (i32)(~(a32 - 1) & (b32 | 0x0F0F0F0FL));
    r12 = (u8)((a16 + b16) == (i16)28766) + (u8)((c16 + 1) < 10);
    r13 = (i16)(((i16)(a16 ^ b16) > 0) + ((i16)(c16 - 100) < 0) * 2);
    r14 = (u16)((u16)(a8 << c8) + (u16)(1 << (c8 + 1)));
}
