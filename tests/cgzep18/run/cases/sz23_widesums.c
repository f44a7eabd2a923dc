/* expect s0=-100 s1=32767 s2=-32768 s3=-1 s4=100 t0=0 t1=65535 t2=32768 t3=65534 p0=-10000 p1=-131071 l0=-100 l1=0 l2=65535 l3=-100 l4=-99 l5=32667 f0=-32766 f1=65535 f2=-2 h0=300 h1=-32768 h2=1150 h3=-1400 h4=65535 h5=-202 h6=-32766 h7=32766 */
/* options */
/* options --stack=reentrant */
/* A sum or difference of two ints widened to a long, stored or passed as
   a long argument (a multiply's too): signs from the word's top bit, zeros
   above an unsigned word, wraps of the word kept (no carry into byte 2),
   operands and results in banks of their own, calls inside the operands
   and calls as arguments of calls, operands read through pointers and
   from tables in program memory. */
volatile int a = 100, b = 200, m = -0x4000, p = 0x4000, q = 0x3FFF, z = 0, n1 = -1;
volatile unsigned int ua = 0x8000, ub = 0xFFFF, u1 = 1, u2 = 2, u7 = 0x7FFF;
volatile long s0, s1, s2, s3, s4, p0, p1, l0, l1, l2, l3, l4, l5;
volatile unsigned long t0, t1, t2, t3;
volatile unsigned char fill[180];
int wa[90];
long lw[40];
volatile long f0, f1, f2, h0, h1, h2, h3, h4, h5, h6, h7;
static const int ct[4] = { 1250, 100, -150, -32767 };
static const unsigned int cu[2] = { 0, 1 };
volatile unsigned char i0 = 0, i1 = 1, i2 = 2;

int wid(int x) { return x; }
long lid(long v) { return v; }
unsigned long ulid(unsigned long v) { return v; }
long lsum(long x, long y) { return x + y; }

long spread(int x, int y)
{
    long r = x - y;
    return r;
}

void main(void)
{
    s0 = a - b;
    s1 = p + q;
    s2 = m + m;
    s3 = n1 + z;
    s4 = b - a;
    t0 = ua + ua;
    t1 = u1 - u2;
    t2 = u7 + u1;
    t3 = (long)(ub - u1);
    p0 = (long)a * (a - b);
    p1 = (long)(ub + z) * (unsigned long)(ub + u1 - u2 + u1);
    l0 = lid(a - b);
    l1 = lid(ua + ua);
    l2 = ulid(u1 - u2);
    l3 = lid(wid(a) - b);
    l4 = lid(lid(a - b) + 1);
    l5 = lsum(a - b, p + q);
    fill[0] = 1;
    wa[89] = m + m;
    wa[0] = -2;
    lw[39] = wa[89] - wa[0];
    f0 = lw[39];
    lw[0] = u1 - u2;
    f1 = lw[0];
    f2 = spread(-1, 1);
    h0 = lid(wid(a) + wid(b));
    h1 = lid(wid(m) + wid(m));
    h2 = ct[i0] - ct[i1];
    h3 = lid(ct[i2] - ct[i0]);
    h4 = cu[i0] - cu[i1];
    {
        int *pp = &wa[i0];
        int *qq = &wa[i1 + 88];
        h5 = *pp - b;
        h6 = lid(*qq - *pp);
        lw[1] = *pp - *qq;
        h7 = lw[1];
    }
}
