/* expect k0=5 k1=70 k2=3000000000 k3=432571428 k4=4290574079 k5=57 k6=798 k7=196613 k8=24840
   t0=215 t1=16777215 t2=16558478 t3=3567 t4=16776221 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Unsigned long and 24-bit quotients and remainders over the edges (0 % y,
   x % 1, x % x, a divisor above the dividend, by zero: the quotient all
   ones, the remainder the dividend), both of the same operands in one
   function, as %= of an element and a member, and in a digit loop. */
typedef unsigned long UL;
typedef unsigned short long UT;
typedef unsigned char UC;
volatile UL lx = 0xFFFFFFFFUL, ly = 10, lz = 0, l1 = 1, lb = 3000000000UL;
volatile UT tx = 0xFFFFFFUL, ty = 1000, tz = 0;
volatile UL k0, k1, k2, k3, k4, k5, k6, k7, k8;
volatile UT t0, t1, t2, t3, t4;
UL arr[2] = {123456789UL, 99UL};
struct rec { UC pad; UT v; } rs = {1, 0xABCDEFUL};

UL qr(UL x, UL y)
{
    UL q, r;
    q = x / y;
    r = x % y;
    return q + r * 1000000UL;
}
UT tqr(UT x, UT y)
{
    UT q, r;
    r = x % y;
    q = x / y;
    return q * 1000 + r;
}
UL sumdig(UL v)
{
    UL s = 0;
    while (v) {
        s += v % 10;
        v /= 10;
    }
    return s;
}

void main(void)
{
    k0 = lx % ly + (lz % ly) * 100;
    k1 = lx % l1 + lx % lx + ly % lx * 7;
    k2 = lb % lz;
    k3 = qr(lb, 7);
    k4 = qr(lx, lz) ^ qr(5, 9);
    k5 = sumdig(lx);
    arr[0] %= 1000;
    k6 = arr[0] + arr[1] % ly;
    k7 = (lx % 65536UL) * 3 + lb % (ly + 1);
    k8 = lb % 0x10000UL + (lb / 0x10000UL) % 1000;
    t0 = tx % ty + tz % ty;
    t1 = tx % tz;
    t2 = tqr(tx, 77);
    rs.v %= 4096;
    t3 = rs.v;
    t4 = tqr(5, tz);
}
