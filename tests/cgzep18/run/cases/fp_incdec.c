/* options */
/* options --float=32 --double=32 */
/* options --double=32 */
/* options --stack=reentrant */
/* options --stack=reentrant --float=32 --double=32 */
/* options --stack=hybrid */
/* expect r0=18 r1=-1 r2=10 r3=14 r4=10 r5=3 r6=-7 r7=111 b0=1 b1=0 b2=0 b3=1 b4=1 b5=0 b6=1 b7=0 b8=1 b9=0 b10=3 b11=4 q0=1 q1=0 */
/* Float ++ and --, pre and post, as statements and as values; a float as
   a truth value: a cast to _Bool, !, if, &&, ||, ?:, while, for, a return. */
volatile float f = 2.5, z, n = -0.5, h = 0.5;
volatile double d = -1.25;
volatile long r0, r1, r2, r3, r4, r5, r6, r7;
volatile unsigned char b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11;
volatile _Bool q0, q1;

_Bool truth(float x) { return x; }

void main(void)
{
    float g;
    f++;
    ++f;
    r0 = (long)(f * 4.0);
    f--;
    --f;
    d++;
    r1 = (long)(d * 4.0);
    g = f++;
    r2 = (long)(g * 4.0);
    r3 = (long)(f * 4.0);
    g = --f;
    r4 = (long)(g * 4.0);
    g = ++d;
    r5 = (long)(g * 4.0);
    g = d--;
    r6 = (long)(g * 4.0 + d * 40.0);
    b0 = (_Bool)f;
    b1 = (_Bool)z;
    b2 = !n;
    b3 = !z;
    if (n)
        b4 = 1;
    if (z)
        b5 = 1;
    b6 = f && n;
    b7 = f && z;
    b8 = z || n;
    b9 = z || z;
    b10 = n ? 3 : 4;
    b11 = z ? 3 : 4;
    q0 = h;
    q1 = z;
    r7 = 0;
    while (f)
        f = 0, r7++;
    for (g = 1.0; g; g = 0)
        r7 += 10;
    if (truth(n) && !truth(z))
        r7 += 100;
}
