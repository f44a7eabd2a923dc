/* expect c0=5 c1=0 c2=0 c3=10 c4=0 c5=200 c6=32 c7=42 c8=143 c9=3 c10=64 c11=20 c12=2
   c13=12 c14=5 c15=13 c16=49 c17=8 c18=4 c19=4 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The unsigned byte remainder is the quotient routine's call, W taking
   the remainder it leaves, so / and % of bytes link one routine: over the
   edges (0 % y, x % 1, a divisor above the dividend, x % x, by zero: the
   dividend), q and r of the same operands in one function (either order)
   and in separate ones, a remainder of a remainder, both as the arguments
   of one call, a remainder argument of a function that divides, %= of an
   element and through a pointer, a remainder in a condition, as an index
   and two in one expression. (The routines differ between variants: --opt=1
   computes in ints.) */
typedef unsigned char UC;
volatile UC bx = 255, by = 10, bz = 0, b1 = 1, bb = 200, bc = 7;
volatile UC c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19;
UC arr[3] = {1, 250, 9};
struct rec { UC pad; UC v; } rs = {1, 173};

UC brem(UC a, UC b) { return a % b; }
UC bquot(UC a, UC b) { return a / b; }
UC pair(UC q, UC r) { return (UC)((q << 4) ^ r); }
UC qr(UC x, UC y)
{
    UC q, r;
    q = x / y;
    r = x % y;
    return (UC)(q + (r << 1));
}
UC rq(UC x, UC y)
{
    UC q, r;
    r = x % y;
    q = x / y;
    return (UC)(q ^ (r << 3));
}
UC digits(UC v)
{
    UC s = 0;
    while (v) {
        s += v % 10;
        v /= 10;
    }
    return s;
}
void modby(UC *p, UC d) { *p %= d; }

void main(void)
{
    UC i, cnt = 0;
    c0 = bx % by;
    c1 = bz % by;
    c2 = bx % b1;
    c3 = by % bb;
    c4 = bx % bx;
    c5 = bb % bz;
    c6 = brem(bb, bc) + bquot(bb, bc);
    c7 = qr(bx, bc);
    c8 = qr(bb, bz);
    c9 = bx % (bb % bc);
    c10 = pair(bb / by, bb % by);
    c11 = pair(bx % bc, bx / bc);
    c12 = brem(bb % 99, by % bb);
    c13 = digits(bx);
    arr[1] %= bc;
    c14 = arr[1];
    modby(&rs.v, 16);
    c15 = rs.v;
    c16 = rq(bx, by);
    for (i = 0; i < 50; i++)
        if (i % bc == 0)
            cnt++;
    c17 = cnt;
    c18 = arr[bx % 3] + bx % bc;
    c19 = bb % by + bb % bc;
}
