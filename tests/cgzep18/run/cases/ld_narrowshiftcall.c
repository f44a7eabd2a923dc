/* expect r0=0 r1=0 r2=0 r3=0 cnt=4 r4=19911 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A wide shift narrowed to an int whose count is known only late to shift
   every low bit out gives 0, and the calls in its operand still happen. */
typedef unsigned int u16;
typedef long i32;
typedef unsigned long u32;
volatile i32 vl1 = -842969657L;
volatile int r0, r1, r2, r3;
volatile i32 r4;
volatile int cnt;
i32 g(void)
{
    cnt++;
    return vl1;
}
void main(void)
{
    i32 l1 = vl1;
    r0 = (int)((i32)((u32)g() << ((i32)((u16)7167 | (u16)l1) & 31)));
    r1 = (int)((i32)((u32)(g() + l1) << ((i32)((u16)7167 | (u16)l1) & 31)));
    r2 = (int)((u32)g() << 16);
    r3 = (int)((i32)((u32)vl1 << ((i32)((u16)7167 | (u16)l1) & 31)));
    r4 = (int)((u32)g() << 0);
}
