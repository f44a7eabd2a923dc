/* expect q0=-2147483648 q1=-65536 q2=65535 q3=-32768 q4=0 q5=-1 q6=-31 q7=-148 q8=-1 q9=0 q10=-148 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* routines ___alwdiv ___lmul */
/* A signed long divided by an unsigned int widened: the most negative
   dividend, divisors at and above 0x8000 (the remainder's 17th bit), a
   negative dividend's quotient toward zero, a divisor above the dividend,
   by zero (all ones, as the library defines it), in an expression, from a
   product and as =/ on a parameter. */
volatile long la = -2147483647L - 1, lb = 2147483647L, lc = -1000, ld = 65535;
volatile unsigned int ua = 1, ub = 65535, uc = 32768, u0 = 0, u32 = 32;
volatile long q0, q1, q2, q3, q4, q5, q6, q7, q8, q9, q10;
/* run-time operands for the product, which constants at every call would fold */
volatile int iy = -400;
volatile unsigned int ix = 70, ir = 188;

long scale(long x, unsigned int d)
{
    x /= (long)d;
    return x;
}

long interp(int dy, unsigned int dx, unsigned int run)
{
    return (long)dy * (long)dx / (long)run;
}

void main(void)
{
    q0 = la / (long)ua;
    q1 = la / (long)uc;
    q2 = lb / (long)uc;
    q3 = la / (long)ub;
    q4 = lc / (long)ub;
    q5 = la / (long)u0;
    q6 = scale(lc, u32);
    q7 = interp(-400, 70, 188);
    q8 = scale(-65535, ub);
    q9 = ld / (long)(ub - 1u) - 1;
    q10 = interp(iy, ix, ir);
}
