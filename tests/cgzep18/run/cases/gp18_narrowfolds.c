/* expect r0=0 r1=0 r2=0 r3=63412 r4=132 r5=132 r6=132 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Folds after a narrowing. (int)(l << n) is done as (int)l << n; a count
   known only later to be 31 ((7167 | x) & 31) shifts everything out, as
   the long shift does, and so does a product's. A count known to be 0 keeps
   the value. An xor with a value that folds to 0 late leaves the other
   operand in the xor's unsigned char type, not the signed char it read, and
   it widens with zeros. (Autos whose every use folds away are unused.) */
typedef signed char i8;
typedef unsigned char u8;
typedef int i16;
typedef unsigned int u16;
typedef long i32;
typedef unsigned long u32;
volatile i32 vl1 = -842969657L;
volatile u32 vg0 = 0xC87659AAUL;
volatile u16 vl0 = 63412;
volatile i16 vg3 = -9531, vg4 = -27405;
volatile i16 r0, r1, r2;
volatile i32 r3, r4, r5, r6;
void main(void)
{
    i32 l1 = vl1, l2;
    u32 g0 = vg0;
    u16 l0 = vl0;
    i16 g3 = vg3, g4 = vg4;
    r0 = (i16)((i32)((u32)((i32)(l1 * g0)) << ((i32)((u16)7167 | (u16)l1) & 31)));
    r1 = (i16)((i32)((u32)l1 << ((i32)((u16)7167 | (u16)l1) & 31)));
    r2 = (i16)((u32)(i16)((i32)((u32)l1 << ((i32)((u16)7167 | (u16)l1) & 31))) << ((u16)l0 & 7));
    r3 = (i32)((u32)(i32)l0 << ((i32)((u32)(i32)(u8)((u8)19566 + (u8)l0) << (-13898902L & 31)) & 31));
    l2 = vl1;
    l2 = (i32)((u8)((u8)((u16)(-(i32)-903673974L) & (u16)((u32)l2 < (u32)l2))) ^
               (u8)((u8)((i8)((u32)((i8)((i8)g3 * (i8)l0)) << (((u8)g4 - (u8)g4) & 7)))));
    r4 = l2;
    r5 = (i32)((u8)((u16)0x5476 & (u16)((u32)l1 < (u32)l1)) ^ (u8)((i8)((u32)((i8)((i8)g3 * (i8)l0)) << 0)));
    r6 = (i32)((u8)((u8)((u16)(-(i32)-903673974L) & (u16)((u32)l0 < (u32)l0))) ^
               (u8)((u8)((i8)((u32)((i8)((i8)g3 * (i8)l0)) << (((u8)g4 - (u8)g4) & 7)))));
}
