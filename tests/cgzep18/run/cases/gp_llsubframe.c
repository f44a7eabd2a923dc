/* expect r0=99999999997 r1=-100000000003 r2=0x100000000 r3=-1 r4=0x7FFFFFFFFFFFFFFF r5=42 r6=-32 */
/* options --stack=reentrant */
/* options --stack=compiled */
/* 64-bit t = t - c with both operands on the frame (which the sums'
   canonical order turns into t += -c), borrows that cross every byte, a
   global destination and the most negative value. C90 keeps long long at
   32 bits, and the values compared are the low bytes then. */
typedef long long i64;
volatile i64 r0, r1, r2, r3, r4, r5, r6;
i64 g;

i64 sub(i64 t, i64 c)
{
    t = t - c;
    return t;
}

i64 subloc(i64 t, i64 c)
{
    i64 u = c;
    u = u - t;
    g = t;
    g = g - u;
    return u;
}

void main(void)
{
    r0 = sub(100000000000LL, 3LL);
    r1 = sub(-100000000000LL, 3LL);
    r2 = sub(0xFFFFFFFFLL, -1LL);
    r3 = sub(0LL, 1LL);
    r4 = sub(-0x7FFFFFFFFFFFFFFFLL - 1, 1LL);
    r5 = subloc(10LL, 52LL);
    r6 = g;              /* 10 - 42 */
}
