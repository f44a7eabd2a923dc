/* warnings allowed */
/* expect r0=1 r1=0 r2=1 r3=1 r4=0 r5=1 r6=0x1F0 r7=1 r8=0 r9=1 r10=0 */
/* A value narrowed and widened again, compared with a constant its narrow
   type cannot hold: the narrow range decides, and the constant is never
   narrowed into that type. */
int g2 = 0x1234, g3 = 0xF0;
long g4 = 0x12345680L;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10;
void main(void)
{
    r0 = (int)(signed char)g2 < 5808;
    r1 = (int)(signed char)g2 > 5808;
    r2 = (int)(signed char)g3 >= -200;
    r3 = (int)(unsigned char)g2 != 0x134;
    r4 = (int)(unsigned char)g2 == 0x134;
    r5 = (long)(signed char)g4 < 40000L;
    r6 = (int)(signed char)g3 & 0x1FF;
    r7 = (signed char)((int)(signed char)g2 < 5808);
    r8 = (unsigned)(signed char)g3 < 300u;
    r9 = (int)(signed char)g4 < 5808;
    r10 = (int)(signed char)g4 >= 5808;
}
