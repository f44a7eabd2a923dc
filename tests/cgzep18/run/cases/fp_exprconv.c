/* options */
/* options --float=32 --double=32 */
/* expect r0=-4 r1=300 r2=700 r3=-70000 r4=200000 r5=405 r6=-750 */
/* Integer expressions of every width converted to a float: the routine's
   argument statement computes them. */
volatile signed char c = -5;
volatile unsigned char u = 200;
volatile int i = -300;
volatile unsigned int w = 50000;
volatile short long t = -70001;
volatile long l = 100000;
volatile float f, g = 2.5;
volatile long r0, r1, r2, r3, r4, r5, r6;
void main(void)
{
    f = c + 1;
    r0 = (long)f;
    f = u + 100;
    r1 = (long)f;
    f = i + 1000;
    r2 = (long)f;
    f = t + 1;
    r3 = (long)f;
    f = l * 2;
    r4 = (long)f;
    f = (float)u + g;
    r5 = (long)(f * 2.0);
    r6 = (long)(g * i);
}
