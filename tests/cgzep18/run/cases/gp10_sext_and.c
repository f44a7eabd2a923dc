/* expect r0=0 r1=1 r2=1 r3=0 r4=0 r5=1 r6=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A signed byte widened and masked by a wider value is no byte: its sign
   and its compares with small constants need the high byte too. */
typedef signed char i8; typedef int i16; typedef unsigned int u16; typedef unsigned long u32;
volatile i8 vg = -52;
volatile u32 vl = 0x9C7C;
volatile i16 vw = (i16)0x9C7C, vx = 0x1C7C, vy = (i16)0x9CFF;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6;
void main(void)
{
    i8 g = vg;
    u32 l = vl;
    i16 w = vw, x = vx, y = vy;
    r0 = (i16)((u16)g & (u16)l) > -1;
    r1 = (i16)(g & w) < 0;
    r2 = (i16)((u16)g & (u16)x) >= 0;
    r3 = ((i16)g & 0x7FFF) < 0;
    r4 = (i16)(g & y) == -52;
    r5 = (i16)(g & y) <= -1;
    r6 = (i16)(y & g) != -52;
}
