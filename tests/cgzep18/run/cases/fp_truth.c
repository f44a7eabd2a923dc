/* options */
/* options --float=32 --double=32 */
/* options --double=32 */
/* options --stack=reentrant */
/* options --stack=reentrant --float=32 --double=32 */
/* options --stack=hybrid */
/* expect r0=2 r1=12 r2=8 r3=2 r4=7 b0=1 b1=0 b2=1 b3=0 b4=0 b5=2 b6=0 b7=3 b8=1 b9=2 q0=1 */
/* Floats of expressions: a local stepped, the values of f += y, f++ and
   --g inside products, a routine's result as a truth value (a cast, !,
   if, &&, ||, do-while, a bool argument in W, a returned bool, a float
   function's result), ?: and for
   on a float variable. */
volatile float f = 2.5, g = 1.5, z, n = -0.5;
volatile long r0, r1, r2, r3, r4, r5;
volatile unsigned char b0, b1, b2, b3, b4, b5, b6, b7, b8, b9;
volatile _Bool q0;
_Bool truth(float x) { return x; }
void take(_Bool v) { b8 = v; }
float twice(float x) { return x + x; }
void main(void)
{
    float h = 0.25;
    h++;
    --h;
    r0 = (long)(h * 8.0);
    h = (f += 1.5);
    r1 = (long)(h * 2.0 + f);
    r2 = (long)(f++ * 2.0);
    r3 = (long)(--g * 4.0);
    b0 = (_Bool)(f - g);
    b1 = !(f * 2.0);
    if (f - g)
        b2 = 1;
    b3 = f && (g - 0.5);
    b4 = z || (n + 0.5);
    r4 = n ? 7 : 9;
    do {
        b5++;
        n = n + 0.25;
    } while (n);
    b6 = truth(f * z);
    q0 = f * g;
    take(n - 1.0);
    b9 = twice(n) ? 1 : 2;
    if (!twice(f))
        b9 += 10;
    b7 = 0;
    for (z = 3.0; z; z--)
        b7++;
}
