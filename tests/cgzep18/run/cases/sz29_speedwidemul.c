/* expect r0=1073741824 r1=1 r2=-1073709056 r3=-32767 u0=4294836225 u1=2147450880 */
/* routines ___awlmul ___lwlmul */
/* options --opt=speed */
/* options --opt=speed --stack=reentrant */
/* options --opt=speed --stack=hybrid */
/* One product of two ints and one of two unsigned ints widened, optimised
   for speed: the 16-bit routines on the hardware multiply, not the 32-bit
   loop, at the extremes of the operands. */
volatile int xa[4] = {-32768, -1, 32767, -1}, xb[4] = {-32768, -1, -32768, 32767};
volatile unsigned int ua[2] = {65535, 65535}, ub[2] = {65535, 32768};
volatile long r0, r1, r2, r3;
volatile unsigned long u0, u1;

long prod(int a, int b)
{
    return (long)a * b;
}

unsigned long uprod(unsigned int a, unsigned int b)
{
    return (unsigned long)a * b;
}

void main(void)
{
    r0 = prod(xa[0], xb[0]);
    r1 = prod(xa[1], xb[1]);
    r2 = prod(xa[2], xb[2]);
    r3 = prod(xa[3], xb[3]);
    u0 = uprod(ua[0], ub[0]);
    u1 = uprod(ua[1], ub[1]);
}
