/* expect s0=1073741824 s1=1 s2=-1073709056 u0=4294836225 u1=2147450880 u2=0 */
/* routines ___lmul */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* One signed and one unsigned product of two widened operands: the 32-bit
   loop serves both, smaller than the two 16-bit routines. The unsigned
   extremes must not be sign-extended on the way. */
volatile int sa[3] = {-32768, -1, 32767}, sb[3] = {-32768, -1, -32768};
volatile unsigned int ua[3] = {65535, 65535, 0}, ub[3] = {65535, 32768, 65535};
volatile long s0, s1, s2;
volatile unsigned long u0, u1, u2;

long sprod(int a, int b)
{
    return (long)a * b;
}

unsigned long uprod(unsigned int a, unsigned int b)
{
    return (unsigned long)a * b;
}

void main(void)
{
    s0 = sprod(sa[0], sb[0]);
    s1 = sprod(sa[1], sb[1]);
    s2 = sprod(sa[2], sb[2]);
    u0 = uprod(ua[0], ub[0]);
    u1 = uprod(ua[1], ub[1]);
    u2 = uprod(ua[2], ub[2]);
}
