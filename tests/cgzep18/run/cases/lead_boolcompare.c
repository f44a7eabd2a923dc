/* warnings allowed */
/* expect r0=0 r1=0 r2=0 r3=1 */
/* known failing in opt1: the byte compare of 107 with a && value is folded to 1 (the random programs' seed 123) */
/* A constant compared with a truth value narrowed to a byte. */
volatile int g0 = 7;
volatile unsigned long r0;
volatile int r1, r2, r3;
void main(void)
{
    r0 = (unsigned long)(int)((int)((signed char)107 < (signed char)((int)-13495 != (int)g0 && (int)g0 >= (int)-13495)) / 3);
    r1 = (signed char)107 < (signed char)(g0 != 5 && g0 >= 2);
    r2 = 107 < (g0 != 5 && g0 >= 2);
    r3 = 0 < (g0 != 5 && g0 >= 2);
}
