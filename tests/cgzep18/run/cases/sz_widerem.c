/* expect k0=5 k1=0 k2=0 k3=10 k4=0 k5=3000000000 k6=428571432 k7=613501220 k8=2717908991
   k9=3 k10=3785555968 k11=613567012 k12=3 k13=9 k14=7
   t0=215 t1=0 t2=0 t3=1000 t4=8388609 t5=645285 t6=1290555 t7=7 t8=1748 t9=124 t10=3375 */
/* routines ___lldiv ___ltdiv */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Unsigned long and 24-bit remainders are the quotient routine's call,
   read from the remainder it leaves, so / and % of one size link one
   routine: over the edges (0 % y, x % 1, a divisor above the dividend, all
   ones, by zero: the dividend), q and r of the same operands in one
   function and in separate ones, a remainder of a remainder, both as the
   arguments of one call, a remainder argument of a function that divides,
   a remainder in a loop's condition, and %= of an element and a member. */
typedef unsigned long UL;
typedef unsigned short long UT;
typedef unsigned char UC;
volatile UL lx = 0xFFFFFFFFUL, ly = 10, lz = 0, l1 = 1, lb = 3000000000UL, lc = 7;
volatile UT tx = 0xFFFFFFUL, ty = 1000, tz = 0, t1v = 1, tb = 0x800001UL, tc = 13;
volatile UL k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14;
volatile UT t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10;
UL arr[2] = {1UL, 4000000007UL};
struct rec { UC pad; UT v; } rs = {1, 0xABCDEFUL};

UL lrem(UL a, UL b) { return a % b; }
UL lquot(UL a, UL b) { return a / b; }
UT trem(UT a, UT b) { return a % b; }
UT tquot(UT a, UT b) { return a / b; }
UL pair(UL q, UL r) { return (q << 8) ^ r; }
UT tpair(UT q, UT r) { return (q << 4) ^ r; }
UL lqr(UL x, UL y)
{
    UL q, r;
    q = x / y;
    r = x % y;
    return q ^ (r << 16);
}
UT trq(UT x, UT y)
{
    UT q, r;
    r = x % y;
    q = x / y;
    return q + (r << 12);
}
UC ldigits(UL v)
{
    UC n = 0;
    while (v % 10 == 0 && v)
        v /= 10, n++;
    return n;
}

void main(void)
{
    k0 = lx % ly;
    k1 = lz % ly;
    k2 = lx % l1;
    k3 = ly % lb;
    k4 = lx % lx;
    k5 = lb % lz;
    k6 = lrem(lb, lc) + lquot(lb, lc);
    k7 = lqr(lx, lc);
    k8 = lqr(lb, lz);
    k9 = lx % (lb % lc);
    k10 = pair(lb / ly, lb % ly);
    k11 = pair(lx % lc, lx / lc);
    k12 = lrem(lb % 999, ly % lb);
    k13 = ldigits(lb);
    arr[1] %= ly;
    k14 = arr[1];
    t0 = tx % ty;
    t1 = tz % ty;
    t2 = tx % t1v;
    t3 = ty % tb;
    t4 = tb % tz;
    t5 = trem(tb, tc) + tquot(tb, tc);
    t6 = trq(tx, tc);
    t7 = tx % (tb % tc);
    t8 = tpair(tb % ty, tb / ty);
    t9 = tx % 251;
    rs.v %= 4000;
    t10 = rs.v;
}
