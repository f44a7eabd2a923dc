/* interrupts high=1501 */
/* expect r0=1 r1=1 r2=1 r3=1 r4=1 */
/* routines ___lmul i2___awlmul */
/* warnings allowed */
/* The main line multiplies longs, the interrupt only ints widened: each
   level decides on its own, the interrupt keeps the 16-bit routine (for
   two products: one alone takes the smaller loop). */
volatile int mn = -32768, m1 = -1, mx = 32767;
volatile long la = 100000, lb = -7;
volatile unsigned char ticks;
volatile long isrProd, isrProd2, mainProd, mainWide;
volatile unsigned char r0, r1, r2, r3, r4;

void __interrupt(high_priority) isr(void)
{
    ticks++;
    isrProd = (long)mn * m1;
    isrProd2 = (long)mx * mx;
}

void main(void)
{
    asm("bsf intcon,7,c");
    mainWide = (long)mx * m1;
    mainProd = la * lb;
    while (ticks < 2)
        ;
    asm("bcf intcon,7,c");
    r0 = isrProd == 32768;
    r1 = mainProd == -700000;
    r2 = mainWide == -32767;
    r3 = (long)mn * mn == 1073741824;
    r4 = isrProd2 == 1073676289;
}
