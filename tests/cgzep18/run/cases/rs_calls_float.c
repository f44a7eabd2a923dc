/* expect r0=60 r1=15 r2=3 r3=1 r4=28 r5=3375 */
/* options --stack=reentrant */
/* options --stack=reentrant --float=32 --double=32 */
/* Float values of reentrant calls inside larger expressions: operands of
   the floating-point routines (as a double of the float's size too), in
   a compare, and a recursive product. */
volatile int r0, r1, r2, r3, r4, r5;
volatile float fin = 2.5;
volatile int three = 3;

float ff(float a) { return a * 2.0; }
double fd(double a) { return a + 0.5; }

float fpow(float x, int n)
{
    if (n == 0)
        return 1.0;
    return x * fpow(x, n - 1);
}

void main(void)
{
    r0 = (int)((ff(fin) + 1.0) * 10);        /* 6.0 * 10 */
    r1 = (int)(fd(fin) * ff(fin));           /* 3.0 * 5.0 */
    r2 = (int)(ff(fin) - ff(1.0));           /* 5 - 2 */
    r3 = 0;
    if (ff(fin) > 4.5)
        r3 = 1;
    r4 = (int)(ff(fin) * ff(fin) + fd(1.0) * 2);  /* 25 + 3 */
    r5 = (int)(fpow(1.5, three) * 1000);     /* 3.375 */
}
