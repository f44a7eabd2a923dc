/* expect r0=-5 r1=-300 r2=-15 r3=-3 r4=-5 r5=1 r6=-113 r7=-128 r8=-32768 r9=127 */
/* Volatile signed objects widened by sign, read once into a copy: bytes
   and ints into ints and longs, in a product, a sum, a comparison, through
   a pointer and as an argument, at the ends of their ranges. */
volatile signed char vs = -5, vmin = -128, vmax = 127;
volatile int vi = -300, vimin = -32768;
volatile signed char *volatile pv = &vmin;
volatile int r0, r3, r5, r9;
volatile long r1, r4, r6, r7, r8;
volatile int r2;
int k = 2;

long widen(long x)
{
    return x * 3;
}

void main(void)
{
    r0 = vs;
    r1 = vi;
    r2 = vs * 3;
    r3 = vs + k;
    r4 = vs;
    r5 = 0;
    if (vs < k)
        r5 = 1;
    r6 = widen(vi) / 7 - widen(vs);
    r7 = *pv;
    r8 = vimin;
    r9 = vmax;
}
