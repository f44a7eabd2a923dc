/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect q0=243013 r0=4516 q1=4294504441 r1=4294963748 q2=3846 r2=2 q3=-389 r3=-48 */
/* The interrupt function's arrays fill the access RAM, bank 0 and most of
   bank 1, so the division routines' parameters and their scratch bytes
   found room in different banks. Each routine's body selects the bank of
   its parameters once and reaches all its bytes through it: the frame
   must be placed whole in one space. The interrupt is never taken. */
volatile unsigned long la = 3000000001UL, lb = 12345;
volatile unsigned int wa = 50000, wb = 13;
volatile int swa = -30001, swb = 77;
volatile long sla = -2000000003L, slb = 4321;
volatile unsigned long q0, r0, q1, r1;
volatile unsigned int q2, r2;
volatile int q3, r3;
volatile unsigned char isum;

void __interrupt(high_priority) isr(void)
{
    volatile unsigned char a1[90];
    volatile unsigned char a2[126];
    volatile unsigned char a3[250];
    unsigned char i;
    for (i = 0; i < sizeof a1; i++)
        a1[i] = i;
    for (i = 0; i < sizeof a2; i++)
        a2[i] = i;
    for (i = 0; i < sizeof a3; i++)
        a3[i] = i;
    isum = a1[isum & 7] + a2[isum & 3] + a3[isum & 1];
}

void main(void)
{
    q0 = la / lb;
    r0 = la % lb;
    q1 = (unsigned long)(sla / slb);
    r1 = (unsigned long)(sla % slb);
    q2 = wa / wb;
    r2 = wa % wb;
    q3 = swa / swb;
    r3 = swa % swb;
}
