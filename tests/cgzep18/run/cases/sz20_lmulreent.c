/* expect s0=1073741824 s1=32768 s2=-32767 u0=4294836225 u1=2621400000 l0=-700000 w0=-131071 */
/* options --stack=reentrant */
/* routines ___lmul */
/* Widened products of a function's stack parameters and locals where the
   program multiplies longs: the operands extended on the stack for the
   32-bit routine, with signs and all-ones values. */
volatile int mn = -32768, m1 = -1, mx = 32767;
volatile unsigned int umx = 65535, ua = 40000;
volatile long la = 100000, lb = -7;
volatile long s0, s1, s2, l0, w0;
volatile unsigned long u0, u1;

long sprod(int a, int b)
{
    int c = b;
    return (long)a * c;
}

unsigned long uprod(unsigned int a, unsigned int b)
{
    return (unsigned long)a * b;
}

long both(long x, long y, unsigned int a)
{
    long p = x * y;
    l0 = p;
    return (long)a * (long)a;
}

void main(void)
{
    s0 = sprod(mn, mn);
    s1 = sprod(mn, m1);
    s2 = sprod(m1, mx);
    u0 = uprod(umx, umx);
    u1 = uprod(ua, 65535u);
    w0 = both(la, lb, umx);
}
