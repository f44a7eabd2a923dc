/* warnings allowed */
/* expect r0=0 r1=0 r2=1 r3=0 r4=1 r5=0 */
/* Adding or taking away zero keeps the type of the sum: the operand of
   (unsigned)(i % 3) - 0u is signed, the compare must stay unsigned. */
int g0 = 0, g1 = -7;
unsigned g2 = 65534u;
volatile int r0, r1, r2, r3, r4, r5;
int mod0(int a, unsigned b)
{
    return (unsigned)(a % 3) - 0u >= b;
}
void main(void)
{
    r0 = mod0(g0, g2);
    r1 = (unsigned)(g0 / 3) - 0u >= g2;
    r2 = (unsigned)(g1 / 3) + 0u >= g2;
    r3 = (long)(unsigned)(g0 % 3) - 0L < 0;
    r4 = (unsigned)(g1 % 3) - 0u > 0x8000u;
    r5 = (unsigned char)(g1 % 3) + 0 < 0;
}
