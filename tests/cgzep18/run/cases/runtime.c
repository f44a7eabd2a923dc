/* expect r0=0x5F90 r1=-3 r2=-1 r3=8571 r4=3 r5=300000 */
/* routines ___wmul ___awdiv ___awmod ___lwdiv ___lmul */
/* *, / and % through the run-time routines, each pulled in by its call. */
volatile int r0, r1, r2;
volatile unsigned int r3, r4;
volatile long r5;

volatile int a = 300, m7 = -7, two = 2;
volatile unsigned int u = 60000, seven = 7;
volatile long big = 100000, three = 3;

void main(void)
{
    r0 = a * a;
    r1 = m7 / two;
    r2 = m7 % two;
    r3 = u / seven;
    r4 = u % seven;
    r5 = big * three;
}
