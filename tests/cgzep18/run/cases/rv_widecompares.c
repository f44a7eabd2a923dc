/* expect r0=0 r1=1 r2=0 r3=1 r4=1 r5=1 */
/* Comparisons of two widened operands: narrowed only for operands of one
   class, and signed ones widened to an unsigned type compare unsigned. */
volatile int a = -5, b = 16, m1 = -1;
volatile unsigned int c = 5, f = 0xFFFF;
volatile signed char s0 = -3, s1 = 100;
volatile int r0, r1, r2, r3, r4, r5;

void main(void)
{
    r0 = (unsigned long)a < (unsigned long)b;
    r1 = (long)m1 < (long)c;
    r2 = (long)m1 == (long)f;
    r3 = (unsigned long)s0 > (unsigned long)s1;
    r4 = (unsigned long)s0 >= (unsigned long)a;
    r5 = (long)a <= (long)b;
}
