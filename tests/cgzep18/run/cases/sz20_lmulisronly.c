/* interrupts high=6001 */
/* expect r0=1 r1=1 r2=1 r3=1 r4=1 */
/* routines ___awlmul ___lmul */
/* warnings allowed */
/* The interrupt multiplies longs and ints widened, the main line only ints
   widened: the interrupt's products share its copy of the 32-bit routine,
   the main line keeps the 16-bit one (for two products: one alone takes
   the smaller loop). */
volatile int mn = -32768, m1 = -1, mx = 32767;
volatile unsigned int umx = 65535;
volatile long la = 100000, lb = -7;
volatile unsigned char ticks;
volatile long isrProd, isrWide, mainWide, mainWide2;
volatile unsigned long isrUns;
volatile unsigned char r0, r1, r2, r3, r4;

void __interrupt(high_priority) isr(void)
{
    ticks++;
    isrProd = la * lb;
    isrWide = (long)mn * m1;
    isrUns = (unsigned long)umx * umx;
}

void main(void)
{
    asm("bsf intcon,7,c");
    mainWide = (long)mx * m1;
    mainWide2 = (long)mn * mx;
    while (ticks < 2)
        ;
    asm("bcf intcon,7,c");
    r0 = isrProd == -700000;
    r1 = isrWide == 32768;
    r2 = mainWide == -32767;
    r3 = isrUns == 4294836225UL;
    r4 = mainWide2 == -1073709056;
}
