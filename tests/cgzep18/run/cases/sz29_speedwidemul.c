/* expect r0=1073741824 r1=1 r2=-1073709056 r3=-32767 */
/* routines ___awlmul */
/* options --opt=speed */
/* options --opt=speed --stack=reentrant */
/* One product of two ints widened, optimised for speed: the 16-bit
   routine on the hardware multiply, not the 32-bit loop. */
volatile int xa[4] = {-32768, -1, 32767, -1}, xb[4] = {-32768, -1, -32768, 32767};
volatile long r0, r1, r2, r3;

long prod(int a, int b)
{
    return (long)a * b;
}

void main(void)
{
    r0 = prod(xa[0], xb[0]);
    r1 = prod(xa[1], xb[1]);
    r2 = prod(xa[2], xb[2]);
    r3 = prod(xa[3], xb[3]);
}
