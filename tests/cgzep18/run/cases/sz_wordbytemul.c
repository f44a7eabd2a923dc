/* expect r0=-32640 r1=32640 r2=-128 r3=0 r4=-32768 r5=-255 r6=-32766 r7=-32763 r8=-32763 r9=-510 r10=-32640 r11=-32640 r12=32640 r13=16256 r14=1206 r15=-32766 r16=8191 r17=-21844
   u0=65281 u1=54464 u2=8192 u3=65025 t0=-30000 t1=-16572 t2=-32764 t3=32641
   s0=-16256 s1=-16384 s2=-32767 s3=-32766 s4=32766 s5=14833 s6=14833 s7=32640 s8=1 s9=32766
   s10=16384 s11=-16256 s12=32385 s13=-32640 s14=496 s15=1530 s16=1 s17=-364 */
/* options --stack=hybrid */
/* routines ___wmul */
/* An int times a zero- or sign-extended byte in line, and two such bytes:
   signs, the extremes, 0, 1, -1, 127, -128 and 255, both orders, direct
   operands in and out of the access bank, computed ones and call results,
   unsigned wrap-around, the product used further; and the same products
   in a recursive function, whose frame is on the software stack. */
volatile int mn = -32768, mx = 32767, m1 = -1, z = 0, one = 1, n128 = -128, p128 = 128;
volatile int d2 = -10922, d3 = -256, d5 = -5000, p2 = 10922;
volatile unsigned int umx = 65535, uh = 40000;
volatile unsigned char b0 = 0, b1 = 1, b128 = 128, b255 = 255, b3 = 3;
volatile signed char sb127 = 127, sbm128 = -128, sbm1 = -1, sb3 = 3, sbm3 = -3;
unsigned char pad[150];
volatile int far1 = -163;
volatile unsigned char farb = 201;
volatile signed char fars = -91;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
volatile unsigned int u0, u1, u2, u3;
volatile int t0, t1, t2, t3;
volatile int s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15, s16, s17;

int pick(int x)
{
    return x;
}

unsigned char low3(unsigned char x)
{
    return (unsigned char)(x & 3);
}

int deep(int n, int x, unsigned char f)
{
    if (n > 0)
        return deep(n - 1, x, f) + 1;
    return x * f + (f >> 2) * (unsigned char)(x >> 8);
}

void main(void)
{
    unsigned char i;
    int acc = 0;
    r0 = n128 * b255;
    r1 = p128 * b255;
    r2 = m1 * b128;
    r3 = mx * b0;
    r4 = b1 * mn;
    r5 = b255 * m1;
    r6 = d2 * b3;
    r7 = far1 * farb;
    r8 = farb * far1;
    r9 = (mx + mn - one) * b255;
    r10 = b128 * (d3 + one);
    r11 = pick(n128) * b255;
    r12 = b255 * b128;
    r13 = b128 * (unsigned char)(b128 - b1);
    r14 = (unsigned char)(b3 + b3) * farb;
    r15 = z * low3(b255) + d2 * low3(b255);
    r16 = (p2 * b3) >> 2;
    r17 = d2 * (unsigned char)(b3 - b1);
    s0 = n128 * sb127;
    s1 = p128 * sbm128;
    s2 = sbm1 * mx;
    s3 = d2 * sb3;
    s4 = sbm3 * d2;
    s5 = far1 * fars;
    s6 = fars * far1;
    s7 = (d3 + one) * sbm128;
    s8 = sbm1 * (mx + mn);
    s9 = pick(d2) * sbm3;
    s10 = sbm128 * sbm128;
    s11 = sbm128 * sb127;
    s12 = sb127 * b255;
    s13 = b255 * sbm128;
    s14 = (signed char)(sb3 - sb127) * (signed char)(sbm1 - sb3);
    s15 = (signed char)(sb3 + sb3) * b255;
    s16 = sbm1 * sbm1;
    s17 = fars * (signed char)(sb3 - sbm1);
    u0 = umx * b255;
    u1 = uh * b3;
    u2 = b128 * uh;
    u3 = (unsigned int)b255 * b255;
    for (i = 0; i < 4; i++)
        acc += d5 * i;
    t0 = acc;
    t1 = deep(3, n128, b255);
    t2 = deep(2, d2, b3);
    t3 = deep(1, b255, b128);
}
