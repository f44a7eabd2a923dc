/* expect s0=-100 s1=-128 s2=-1007 s3=17516 s4=-309 s5=-32768 s6=-21 s7=-11276
   m0=-2147483648 m1=-2153963 m2=-236 m3=-10 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Signed byte, int and long / and %, and unsigned bytes, over the edges:
   negative operands either side (the quotient toward zero, the remainder
   with the dividend's sign), the most negative value by -1 (the quotient
   wraps, the remainder 0), a divisor above the dividend, and by zero as
   the library defines it (the quotient all ones, the remainder the
   dividend). */
typedef signed char SC;
typedef unsigned char UC;
typedef int SI;
typedef long SL;
volatile SC ca = -128, cb = -1, cc = 7, cd = -7, c0 = 0, c1 = 1;
volatile UC ua = 255, ub = 16, u0 = 0;
volatile SI ia = -32767 - 1, ib = -1, ic = 10, id = -10, i0 = 0;
volatile SL la = -2147483647L - 1, lb = -1, lc = 1000, ld = -3, l0 = 0;
volatile SI s0, s1, s2, s3, s4, s5, s6, s7;
volatile SL m0, m1, m2, m3;

void main(void)
{
    s0 = (SC)(cd / cc) * 100 + (SC)(cd % cc) * 10 + (SC)(cc % cd);   /* -1, 0, 0 */
    s1 = (SC)(ca / cb) + (SC)(ca % cb) * 1000;                       /* wraps: -128, 0 */
    s2 = (SC)(cc / c0) * 1000 + (SC)(cd % c0);                        /* by zero: -1, the dividend */
    s3 = (UC)(ua / ub) * 100 + (UC)(ua % ub) + (UC)(ua / u0) * 0 + (UC)(ub % u0) * 1000 + (UC)(c1 % ua);
    s4 = (id / 3) * 100 + (id % 3) * 10 + ic % -3;                     /* -3, -1, 1 */
    s5 = ia / ib + ia % ib;                                           /* wraps: INT_MIN */
    s6 = ic / i0 + (id % i0) * 2;                                     /* by zero: -1, the dividend */
    s7 = ia / ic + ia % id * 1000;
    m0 = la / lb + la % lb;                                           /* wraps */
    m1 = (la / lc) + (la % lc) * 10;
    m2 = ld / lc * 7 + ld % lc + lc / ld + lc % ld * 100;
    m3 = lc / l0 + ld % l0 * 3;                                       /* by zero */
}
