/* expect v0=5 v1=0 v2=0 v3=10 v4=0 v5=200 v6=32 v7=42 v8=143 v9=3 v10=64 v11=20 v12=2
   v13=12 v14=5 v15=13 v16=49 v17=8 v18=4 v19=4 */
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
volatile UC v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19;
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
    v0 = bx % by;
    v1 = bz % by;
    v2 = bx % b1;
    v3 = by % bb;
    v4 = bx % bx;
    v5 = bb % bz;
    v6 = brem(bb, bc) + bquot(bb, bc);
    v7 = qr(bx, bc);
    v8 = qr(bb, bz);
    v9 = bx % (bb % bc);
    v10 = pair(bb / by, bb % by);
    v11 = pair(bx % bc, bx / bc);
    v12 = brem(bb % 99, by % bb);
    v13 = digits(bx);
    arr[1] %= bc;
    v14 = arr[1];
    modby(&rs.v, 16);
    v15 = rs.v;
    v16 = rq(bx, by);
    for (i = 0; i < 50; i++)
        if (i % bc == 0)
            cnt++;
    v17 = cnt;
    v18 = arr[bx % 3] + bx % bc;
    v19 = bb % by + bb % bc;
}
