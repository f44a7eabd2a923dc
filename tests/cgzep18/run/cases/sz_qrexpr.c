/* expect x0=89 x1=71 x2=199 x3=5919 x4=180519 x5=46292 x6=18 x7=11 x8=22 x9=20 x10=0
   x11=255 x12=4294967289 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The quotient and the remainder of the same operands in one expression
   take one call of the routine, of every unsigned size, either read first,
   by zero too (the quotient all ones, the remainder the dividend); and the
   expressions that keep two calls: an operand assigned in the statement,
   a volatile operand, other divisors, and a global stored into. */
typedef unsigned char UC;
typedef unsigned int UI;
typedef unsigned short long UT;
typedef unsigned long UL;
volatile UC vb = 59;
volatile UC x0, x1, x2, x6, x7, x8, x9, x10;
volatile UI x3, x11;
volatile UT x4;
volatile UL x5, x12;
UC arr[3];

UC bcd(UC v) { return (UC)(((v / 10) << 4) | (v % 10)); }
UC bcdr(UC v) { return (UC)((v % 10) | ((v / 10) << 4)); }
UC bzr(UC v, UC d) { return (UC)(v / d + v % d); }
UI wqr(UI v, UI d) { return (v / d) ^ (v % d << 8); }
UT tqr(UT v, UT d) { return v % d + (v / d << 4); }
UL lqr(UL v, UL d) { return (v / d) - (v % d); }
UC self(UC v)
{
    v = v / 10 + v % 10;
    return v;
}
UC diffops(UC v, UC d) { return (UC)(v / d + v % (UC)(d + 1)); }
void toarr(UC i, UC v) { arr[i] = v / 10 + v % 10; }

void main(void)
{
    x0 = bcd(59);
    x1 = bcdr(47);
    x2 = bzr(200, 0);
    x3 = wqr(54321u, 100);
    x4 = tqr(0xABCDEFUL, 1000);
    x5 = lqr(4000000000UL, 65537UL);
    x6 = self(99);
    x7 = vb / 7 + vb % 7;
    x8 = diffops(200, 9);
    toarr(1, 173);
    x9 = arr[1];
    x10 = bcd(0);
    x11 = wqr(65535u, 0);
    x12 = lqr(7, 10);
}
