/* expect bad=0 ticks=0 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* warnings allowed */
/* The interrupt function's copies of the run-time routines fill the
   access RAM: the main line's long division routines keep their
   parameters there but get their scratch bytes in bank 0, which their
   bodies must then reach through BSR. The first call of mix shows it. */
volatile unsigned char ua = 201, ub = 7;
volatile signed char sa = -101, sb = 9;
volatile unsigned int wa = 50000, wb = 13;
volatile int swa = -30001, swb = 77;
volatile unsigned long la = 3000000001UL, lb = 12345;
volatile long sla = -2000000003L, slb = 4321;
volatile unsigned char sh = 5;
volatile float fa = 1234.5f, fb = -3.25f;
volatile unsigned long isrSum;
volatile unsigned char ticks;
volatile unsigned char bad;

unsigned long mix(unsigned char k)
{
    unsigned long s = 0;
    s += (unsigned int)(wa + k) / wb + (unsigned int)(wa - k) % wb;
    s += (int)(swa + k) / swb + (int)(swa - k) % swb;
    s += (la + k) / lb + (la - k) % lb;
    s += (unsigned long)((sla + k) / slb + (sla - k) % slb);
    s += (unsigned long)(long)((fa + k) * fb / (fb - k));
    return s;
}

void __interrupt(high_priority) isr(void)
{
    if (ticks < 255)
        ticks++;
    isrSum += mix(ticks);
}

volatile unsigned long want[8];

void main(void)
{
    unsigned char i, n;
    for (i = 0; i < 8; i++)
        want[i] = mix(i);
    asm("bsf intcon,7,c");
    for (n = 0; n < 3; n++)
        for (i = 0; i < 8; i++)
            if (mix(i) != want[i])
                bad++;
    asm("bcf intcon,7,c");
    ticks = ticks > 2;
}
