/* interrupts high=1501 */
/* expect r0=1 r1=1 r2=1 r3=40 r4=1 */
/* warnings allowed */
/* Pointer parameters with one object's address at every call, in the
   interrupt: a routine only the interrupt calls, and one both main and the
   interrupt call with objects of their own (a copy for each level, which
   must not take either object; the copy's advisory is expected). */
struct cnt {
    unsigned char n;
    unsigned int sum;
};
static struct cnt fromIsr, inMain, inIsr;
volatile unsigned char ticks;
volatile unsigned char r0, r1, r2, r3, r4;

void onTick(struct cnt *p)
{
    p->n++;
    p->sum += p->n;
}

void count(struct cnt *p, unsigned char k)
{
    p->n++;
    p->sum += k;
}

void __interrupt(high_priority) isr(void)
{
    ticks++;
    onTick(&fromIsr);
    count(&inIsr, 1);
}

void main(void)
{
    unsigned char i;
    asm("bsf intcon,7,c");
    for (i = 0; i < 40; i++)
        count(&inMain, 2);
    while (ticks < 4)
        ;
    asm("bcf intcon,7,c");
    r0 = fromIsr.n == ticks;
    r1 = fromIsr.sum == (unsigned int)ticks * (ticks + 1) / 2;
    r2 = inIsr.n == ticks && inIsr.sum == ticks;
    r3 = inMain.n;
    r4 = inMain.sum == 80;
}
