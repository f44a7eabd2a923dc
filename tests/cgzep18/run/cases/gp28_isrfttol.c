/* interrupts high=12367 */
/* expect bad=0 ticks=1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* warnings allowed */
/* One reentrant function shared by the main line and an interrupt calls
   the main line's copies of the division, product and float routines. The
   interrupt's own copies fill the access RAM, so the float-to-long
   routine's scratch bytes go to bank 0: its body must reach them there,
   where the interrupt saves them, not among the special registers. */
volatile unsigned char ua = 201, ub = 7;
volatile unsigned int wa = 50000, wb = 13;
volatile unsigned long la = 3000000001UL, lb = 12345;
volatile long sla = -2000000003L;
volatile unsigned char sh = 5;
volatile float fa = 1234.5f, fb = -3.25f;
volatile unsigned long isrSum;
volatile unsigned char ticks;
volatile unsigned char bad;

unsigned long mix(unsigned char k)
{
    unsigned long s = 0;
    s += (unsigned char)(ua + k) / ub + (unsigned char)(ua - k) % ub;
    s += (unsigned int)(wa + k) / wb + (unsigned int)(wa - k) % wb;
    s += (la + k) / lb + (la - k) % lb;
    s += (la + k) * (lb + k);
    s += (unsigned long)(sla - k) >> (sh + (k & 7));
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
    for (n = 0; n < 10; n++)
        for (i = 0; i < 8; i++)
            if (mix(i) != want[i])
                bad++;
    asm("bcf intcon,7,c");
    ticks = ticks > 2;
}
