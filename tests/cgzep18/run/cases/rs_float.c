/* expect r3=107 r4=-9 r5=2675 */
/* options --stack=reentrant --float=32 --double=32 */
/* Floats on the software stack: constants, arithmetic and compares
   through the routines, conversions from integers and to a long. */
volatile float r0;
volatile long r3, r4;
volatile int r5;
volatile float fa = 1.5, fb = 2.25;
volatile signed char cm = -7;
volatile int i300 = 300;

float fops(float a, float b, signed char c, int w)
{
    float x, y;
    double d;
    x = 2.5;
    y = a * b;
    x += y;
    y = c;
    x = x - y;
    d = x;
    y = w;
    if (y > 100.0)
        x = x + 1.0;
    if (x == 2.5f)
        x = 0.0;
    return d + x;
}

long ftoi(float f)
{
    long k;
    k = (long)(f * 4.0);
    return k;
}

void main(void)
{
    r0 = fops(fa, fb, cm, i300);
    r3 = ftoi(r0);
    r4 = ftoi(-fb);
    r5 = (int)(r0 * 100);
}
