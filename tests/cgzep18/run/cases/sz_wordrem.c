/* expect e0=5 e1=0 e2=10 e3=40000 e4=35 e5=5 e6=2400 e7=536 e8=0 e9=321 e10=1103 e11=16 e12=4 e13=7 */
/* routines ___lwdiv ___wmul */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The unsigned int remainder is the quotient routine's call read from the
   remainder it leaves: in expressions, as x %= y of a variable, an element,
   a member and a frame variable, two in one expression, in a condition,
   and over the edges (0 % y, x % 1, x % x, a divisor above the dividend,
   and by zero, which gives the dividend). */
typedef unsigned int UI;
typedef unsigned char UC;
volatile UI wx = 65535u, wy = 10, wz = 0, w1 = 1, wm = 255, wb = 40000u;
volatile UI e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13;
UI arr[3] = {1000u, 65535u, 7};
struct rec { UC pad; UI v; } rs = {3, 54321u};

UI rem(UI a, UI b) { return a % b; }
UI twice(UI a, UI b, UI c, UI d) { return a % b + c % d; }
UI sumdig(UI v)
{
    UI s = 0;
    while (v) {
        s += v % 10;
        v /= 10;
    }
    return s;
}
UI byptr(UI *p, UI d) { *p %= d; return *p; }
UI local(UI a)
{
    UI t = a;
    t %= wy;
    return t * 3 + a % (t + 2);
}

void main(void)
{
    UI *p = &arr[0];
    e0 = wx % wy + (wz % wy) * 100;   /* 5, 0 % y */
    e1 = wx % w1 + wx % wx;           /* x % 1, x % x */
    e2 = wy % wx;                     /* divisor above the dividend */
    e3 = wb % wz;                     /* by zero: the dividend */
    e4 = rem(wb, wm) ^ rem(wm, wb);
    e5 = twice(wx, 7, wb, 9);
    e6 = sumdig(wx) * 100 + sumdig(wz);
    e7 = byptr(p + 1, 1000) + arr[0] % 3;
    e8 = local(wb);
    rs.v %= 1000;
    e9 = rs.v;
    e10 = (wx % wy) * (wb % wm) + (wb / wy) % 7;
    e11 = wx % (wy + wm) - wb % 256;
    e12 = wx % wy ? wb % 9 : 1;
    arr[2] %= wy;
    e13 = arr[2] + (UI)((wb % 300) > 100);
}
