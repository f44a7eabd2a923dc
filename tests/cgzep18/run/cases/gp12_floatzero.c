/* options */
/* options --float=32 --double=32 */
/* options --stack=reentrant --float=32 --double=32 */
/* options --stack=hybrid */
/* expect r0=0 r1=6 r2=1 r3=0 r4=7 r5=0 */
/* warnings allowed */
/* A float global that starts at zero and is never written reads as the
   float constant 0.0: a product, a sum, a compare, a conversion, its
   difference with itself and a double from it. Every read is folded, so
   the globals are reported as never used. */
float fz = 0.0f;
double dz = 0.0;
volatile float v = 6.5f;
volatile long r0, r1, r2, r3, r4, r5;

void main(void)
{
    float x = v;
    double d;
    r0 = (long)(x * fz);
    r1 = (long)(x + fz);
    r2 = fz < x;
    r3 = (long)(fz - fz);
    d = dz;
    r4 = (long)(x + d + 0.5);
    r5 = (long)fz;
}
