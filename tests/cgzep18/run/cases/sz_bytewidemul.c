/* expect s1=-8355840 s2=-32768 s3=8355585 s4=-255 s5=0 s6=-32768 s7=-30960 s8=24690 s9=-5100000 s10=-8355585
   s11=-2159 s12=-4226943 s13=-4084600 s14=6553200 s15=-240 hp=11814 s16=-255 s17=0 u2=16711425
   u3=4194304 u4=255 u5=10000000 u6=16711170 u7=0 w1=65535 w2=65535
   s18=-7650000 s19=-51300 u8=15300000 */
/* routines ___wmul */
/* Ints and unsigned ints widened and multiplied by a constant byte, in
   line: signs, the extremes, 0, 1, 128 and 255, direct operands in and
   out of the access bank, computed ones, an element and a parameter, and
   the product used further. */
volatile int mn = -32768, mx = 32767, m1 = -1, z = 0, one = 1, a = -256, c = -129, d = 12345;
volatile unsigned int umx = 65535, uh = 32768, u1 = 1;
unsigned char pad[150];
volatile int far1 = -20000;
volatile int bk[70];
volatile unsigned int ubk[70];
volatile long lb[40];
volatile unsigned int far2 = 50000;
volatile int arr[4] = {-1, -300, 300, 32767};
volatile long s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15, s16, s17;
volatile unsigned long u2, u3, u4, u5, u6, u7;
volatile long s18, s19;
volatile unsigned long u8;
volatile int hp;
volatile unsigned int w1, w2;

long scaled(int x)
{
    return (long)x * 200;
}

void main(void)
{
    unsigned char i;
    long acc = 0;
    s1 = (long)mn * 255;
    s2 = (long)mn * 1;
    s3 = (long)mx * 255;
    s4 = (long)m1 * 255;
    s5 = (long)m1 * 0;
    s6 = (long)a * 128;
    s7 = (long)c * 240;
    s8 = (long)d * 2;
    s9 = (long)far1 * 255;
    s10 = (long)(mn + one) * 255;
    s11 = (long)(a - c) * 17;
    s12 = (long)(z - mx) * 129;
    s13 = scaled(-32768) + scaled(d);
    for (i = 0; i < 4; i++)
        acc += scaled(arr[i]);
    s14 = acc;
    s15 = (long)(one + a) * 240L >> 8;
    hp = (int)(((long)(d - a + one) * 240) >> 8);
    s16 = (long)mx * 255 + (long)mn * 255;
    s17 = (long)z * 255;
    u2 = (unsigned long)umx * 255;
    u3 = (unsigned long)uh * 128u;
    u4 = (unsigned long)u1 * 255u;
    u5 = (unsigned long)far2 * 200;
    u6 = (unsigned long)(umx - u1) * 255;
    u7 = (unsigned long)umx * 0;
    bk[65] = -30000;
    bk[2] = 300;
    ubk[66] = 60000u;
    lb[35] = (long)bk[65] * 255;
    s18 = lb[35];
    s19 = (long)bk[2] * 129 + (long)bk[65] * 3;
    u8 = (unsigned long)ubk[66] * 255;
    w1 = umx;
    w2 = w1 * u1;
}
