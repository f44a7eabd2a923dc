/* interrupts high=4099 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect bad=0 isrBad=0 ticks=1 q0=243013 r0=4516 */
/* The interrupt function's 92-byte volatile array fills the access RAM
   in the reentrant build, where the run-time routines' temporaries take
   32 bytes of it, and goes to bank 0. Its register saves follow its
   temporaries in the access RAM: they must not keep room for the array
   there too (the program did not link), and an array that fits only
   without them must go to a bank as well. main divides longs all the
   while, its routines' frames beside the interrupt's. */
volatile unsigned long la = 3000000001UL, lb = 12345;
volatile unsigned long q0, r0;
volatile unsigned char ticks, isrBad, bad;

void __interrupt(high_priority) isr(void)
{
    volatile unsigned char buf[92];
    unsigned char i, k = ticks;
    for (i = 0; i < sizeof buf; i++)
        buf[i] = (unsigned char)(i ^ k);
    for (i = 0; i < sizeof buf; i++)
        if (buf[i] != (unsigned char)(i ^ k))
            isrBad++;
    if (ticks < 255)
        ticks++;
}

void main(void)
{
    unsigned char n;
    unsigned long a, b;
    asm("bsf intcon,7,c");
    for (n = 0; n < 40; n++) {
        a = la + n;
        b = lb + n;
        if (a / b != (3000000001UL + n) / (12345UL + n) || a % b != (3000000001UL + n) % (12345UL + n))
            bad++;
    }
    q0 = la / lb;
    r0 = la % lb;
    asm("bcf intcon,7,c");
    ticks = ticks > 2;
}
