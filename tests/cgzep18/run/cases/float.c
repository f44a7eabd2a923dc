/* expect r0=3 r1=-2 r2=1 r3=7 */
/* Floats through the run-time routines: arithmetic, a conversion to an
   integer (toward zero), a compare, an integer converted to a float. */
float f = 1.5, g;
volatile long r0, r1;
volatile unsigned char r2;
volatile int r3;

void main(void)
{
    float h;
    g = f * 2 + g;
    r0 = (long)g;
    h = -2.5;
    r1 = (long)h;
    r2 = f < g;
    h = r0;
    r3 = (int)(h + 4.0);
}
