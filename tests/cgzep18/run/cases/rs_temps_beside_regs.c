/* warnings allowed */
/* expect tb_sum=38 tb_part=-2 */
/* options */
/* options --stack=reentrant */
/* A reentrant function's statement temporaries and the btemp registers
   its nodes are given stay apart: the compare's byte in btemp did
   overwrite the temporary holding the low byte of l0 (tb_sum was 0). */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
volatile i8 tb_sum, tb_part;
void tb_run(i16 l0, i8 l1)
{
    tb_sum = (i8)((u16)((u16)l0) + (u16)((u16)((u16)((u16)((u8)((u8)l1) < (u8)((u8)l0))) + (u16)((u16)(~(u32)((u32)l1))))));
    tb_part = (i8)((u16)((u16)((u16)((u16)((u8)((u8)l1) < (u8)((u8)l0))) + (u16)((u16)(~(u32)((u32)l1))))));
}
void main(void)
{
    tb_run(-13016, 2);
}
