/* warnings allowed */
/* expect t_g0=-2 t_g1=65482 */
/* A deep statement of a random program: the values of nodes that compute
   in place in one operand free the other operand's temporaries, whichever
   of the two was computed first, so that it fits the statement's 24 bytes
   (it stopped with 2315). */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
i32 t_g0 = (i32)610726108L;
u32 t_g1 = (u32)538801013L;
i32 t_g2 = (i32)-273333302L;
void t_run(void)
{
    u8 t_i;
    u8 t_l0 = (u8)((u16)((u16)-12076) % (u16)(((u16)((u16)15) & 15) + 1));
    i8 t_l1 = (i8)(~(i8)((i8)-9167));
    for (t_i = 0; t_i < 4; t_i++) {
    }
    if (t_g0) {
        t_g0 = (i32)((i32)((i32)((i16)((i16)((i32)((i32)336497533L) % (i32)(((i32)((i32)t_l0) & 15) + 1))) + (i16)((i16)(~(u32)((u32)t_l1))))) | (i32)((i32)((u32)((u32)((i8)((i8)205) >> ((i8)((i8)t_g1) & 7))) | (u32)((u32)t_l0))));
    }
    t_g1 = (u32)((i32)((i32)(-(u16)((u16)(-(i8)((i8)t_g2))))) > (i32)((i32)-305178996L) ? (i32)((i32)(-(u16)((u16)(-(i8)((i8)t_g2))))) : (i32)((i32)-305178996L));
}
void main(void)
{
    t_run();
}
