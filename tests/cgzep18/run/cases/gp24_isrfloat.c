/* interrupts high=8009 */
/* expect bad=0 ticks=1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* warnings allowed */
/* The floating-point routines of one function that the main line and an
   interrupt share: the main line's operands and results must hold while
   the interrupt computes with the same routines. */
volatile float fa = 1234.5f, fb = -3.25f;
volatile long isrSum;
volatile unsigned char ticks;
volatile unsigned char bad;

long fmix(unsigned char k)
{
    float x = (fa + k) * fb;
    return (long)(x / (fb - k)) + (long)(x - fa);
}

void __interrupt(high_priority) isr(void)
{
    if (ticks < 255)
        ticks++;
    isrSum += fmix(ticks);
}

volatile long want[8];

void main(void)
{
    unsigned char i, n;
    for (i = 0; i < 8; i++)
        want[i] = fmix(i);
    asm("bsf intcon,7,c");
    for (n = 0; n < 6; n++)
        for (i = 0; i < 8; i++)
            if (fmix(i) != want[i])
                bad++;
    asm("bcf intcon,7,c");
    ticks = ticks > 2;
}
