/* expect r0=1073741824 r1=1 r2=-1073709056 r3=0 r4=-32768 r5=1073676289 r6=32767 r7=-32767 */
/* routines ___lmul */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* One product of two ints widened in the program: the 32-bit loop and
   the sign extension of both operands take fewer bytes than the 16-bit
   routine. Both extremes, all ones and zero through the one call. */
volatile int xa[8] = {-32768, -1, 32767, 0, -32768, 32767, 32767, -1};
volatile int xb[8] = {-32768, -1, -32768, -32768, 1, 32767, 1, 32767};
volatile long r0, r1, r2, r3, r4, r5, r6, r7;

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
    r4 = prod(xa[4], xb[4]);
    r5 = prod(xa[5], xb[5]);
    r6 = prod(xa[6], xb[6]);
    r7 = prod(xa[7], xb[7]);
}
