/* expect r0=-1 r1=16129 r2=-32768 r3=0 */
/* routines ___wmul */
/* Four products of two ints take more bytes in line than their calls and
   ___wmul: they stay calls. */
volatile int in[6] = {-1, 1, 127, 0x4000, 2, 0};
int a, b, c, d, e, z;
volatile int r0, r1, r2, r3;

int main(void)
{
    a = in[0];
    b = in[1];
    c = in[2];
    d = in[3];
    e = in[4];
    z = in[5];
    r0 = a * b;
    r1 = c * c;
    r2 = d * e;
    r3 = z * a;
    return 0;
}
