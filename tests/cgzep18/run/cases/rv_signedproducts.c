/* expect r0=-15 r1=-21 r2=-21 r3=-300000 */
/* Signed products widened afterwards: the routines return their result
   unsigned, the product converts to its own signed type before widening. */
volatile int a = -3, b = 5;
volatile signed char c0 = -7, c1 = 3;
volatile long la = -600, lb = 500;
volatile long r0;
volatile int r1, r2;
volatile long r3;
void main(void)
{
    r0 = (long)(int)(a * b);
    r1 = (int)(signed char)(c0 * c1);
    r2 = (signed char)(c0 * c1);
    r3 = (long)(la * lb);
}
