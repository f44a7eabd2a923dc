/* expect r0=3628800 r1=3628800 r2=5040 r3=1 */
/* options --stack=reentrant */
/* Recursion on the software stack: every function reentrant, the
   multiplication through the run-time routine, which stays on the
   compiled stack and takes its operands from the frame. */
volatile unsigned long r0, r1, r2, r3;
volatile unsigned long n10 = 10;
volatile unsigned char c7 = 7, c0 = 0;

unsigned long fact(unsigned long n)
{
    unsigned long r;
    if (n < 2)
        return 1;
    r = fact(n - 1);
    r = r * n;
    return r;
}

/* A byte parameter widened for the product. */
long bfact(unsigned char n)
{
    long r;
    if (n < 2)
        return 1;
    r = bfact(n - 1);
    r *= n;
    return r;
}

void main(void)
{
    r0 = fact(n10);
    r1 = fact(10);
    r2 = bfact(c7);
    r3 = bfact(c0);
}
