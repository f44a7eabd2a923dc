/* expect ci_s0=12171 ci_x0=40663 ci_s1=1030 ci_x1=31 cu_s0=45469 cu_x0=5771
   cl_s0=52501 cl_x0=22331 vi_s=6686 vc_s=1498 vl_s=1618 vp_s=6686 */
/* options */
/* options --stack=reentrant */
/* Relational compares at the edges, on the compiled and the software
   stack: ints, unsigned ints and longs against constants on both sides of
   each boundary, and signed operands of 1, 2 and 4 bytes against each
   other, across the sign change and where the difference overflows; the
   last also through a pointer. */
volatile int ci_in[17] = {(-32767-1), -32767, -257, -256, -255, -2, -1, 0, 1, 2, 49, 50, 255, 256, 257, 32766, 32767};
int ci_x;
/* Each compare owns one mask bit, so a wrong bit points at the compare that went wrong. Crossing
   one boundary shows it: 49 gives 0x1FC0 and 50 gives 0x3F80, with 0x40 cleared and 0x2000 set. */
unsigned int ci_m0(int x)
{
    unsigned int m = 0;
    if (x < -32767)
        m |= 0x1;
    if (x < -256)
        m |= 0x2;
    if (x < -1)
        m |= 0x4;
    if (x < 0)
        m |= 0x8;
    if (x < 1)
        m |= 0x10;
    if (x < 2)
        m |= 0x20;
    if (x < 50)
        m |= 0x40;
    if (x < 255)
        m |= 0x80;
    if (x < 256)
        m |= 0x100;
    if (x < 257)
        m |= 0x200;
    if (x < 32767)
        m |= 0x400;
    /* -256 is the one input that sets neither 0x2 nor 0x800: it is not below -256 and not at or
       above -255. */
    if (x >= -255)
        m |= 0x800;
    if (x >= 0)
        m |= 0x1000;
    if (x >= 50)
        m |= 0x2000;
    if (x >= 256)
        m |= 0x4000;
    /* For an int this is the same question as x >= 256, so 0x8000 and 0x4000 must agree, and 0x100
       must be their opposite. */
    if (x > 255)
        m |= 0x8000;
    return m;
}
/* The same boundaries written with <= and >, where a constant may be turned into its neighbour: x
   <= 0 is x < 1, x <= -1 is x < 0. An input of -1 gives 7, 0 gives 3 and 32767 gives 0xA. */
unsigned int ci_m1(int x)
{
    unsigned int m = 0;
    if (x <= 0)
        m |= 0x1;
    if (x > -2)
        m |= 0x2;
    if (x <= -1)
        m |= 0x4;
    if (x > 32766)
        m |= 0x8;
    return m;
}
volatile unsigned int cu_in[10] = {0U, 1U, 2U, 255U, 256U, 257U, 32767U, 32768U, 65534U, 65535U};
unsigned int cu_x;
/* The sign bit must count as magnitude here: 32767 gives 0x4E0 and 32768 gives 0x5C0. A signed
   compare would put 32768 below zero and set the low bits as well. */
unsigned int cu_m0(unsigned int x)
{
    unsigned int m = 0;
    if (x < 1U)
        m |= 0x1;
    if (x < 2U)
        m |= 0x2;
    if (x < 255U)
        m |= 0x4;
    if (x < 256U)
        m |= 0x8;
    if (x < 257U)
        m |= 0x10;
    if (x < 32768U)
        m |= 0x20;
    if (x < 65535U)
        m |= 0x40;
    if (x >= 256U)
        m |= 0x80;
    if (x > 32767U)
        m |= 0x100;
    if (x <= 255U)
        m |= 0x200;
    if (x >= 2U)
        m |= 0x400;
    if (x > 65534U)
        m |= 0x800;
    return m;
}
volatile long cl_in[18] = {(-2147483647L-1), -2147483647L, -65537L, -65536L, -65535L, -256L, -1L, 0L, 1L, 255L, 256L, 65535L, 65536L, 65537L, 8388607L, 8388608L, 2147483646L, 2147483647L};
long cl_x;
/* The constants differ in single bytes, so a compare has to carry its result through all four:
   65535 gives 0x1E0 and 65536 gives 0x3C0. Bits 0x1 and 0x400 ask the same question and must
   agree. */
unsigned int cl_m0(long x)
{
    unsigned int m = 0;
    if (x < -65536L)
        m |= 0x1;
    if (x < -1L)
        m |= 0x2;
    if (x < 0L)
        m |= 0x4;
    if (x < 1L)
        m |= 0x8;
    if (x < 256L)
        m |= 0x10;
    if (x < 65536L)
        m |= 0x20;
    if (x < 65537L)
        m |= 0x40;
    if (x < 2147483647L)
        m |= 0x80;
    if (x >= -2147483647L)
        m |= 0x100;
    if (x > 65535L)
        m |= 0x200;
    if (x <= -65537L)
        m |= 0x400;
    if (x >= 8388608L)
        m |= 0x800;
    if (x < 100L)
        m |= 0x1000;
    return m;
}
struct vp { int a; int b; } v;
volatile int vi_a[13] = {(-32767-1), 32767, -1, 0, -1, 32512, -32513, (-32767-1), 1, -2, 256, 255, -256};
volatile int vi_b[13] = {32767, (-32767-1), 0, -1, -1, -32513, 32512, (-32767-1), (-32767-1), 32767, 255, 256, -255};
/* Only three results are right: 9 for less, 6 for greater and 10 for equal. With -32768 and 32767
   the 16-bit difference wraps to 1, so its sign alone would wrongly say greater. */
unsigned char vi_f(int a, int b)
{
    unsigned char m = 0;
    if (a < b)
        m |= 1;
    if (a >= b)
        m |= 2;
    if (a > b)
        m |= 4;
    if (a <= b)
        m |= 8;
    return m;
}
volatile signed char vc_a[8] = {-128, 127, -1, 0, 5, -128, 1, 100};
volatile signed char vc_b[8] = {127, -128, 0, -1, 5, -128, -1, -100};
/* C widens both operands to int, where -128 - 127 is simply -255. A compare done in one byte would
   get 0x01 and must correct for the overflow. */
unsigned char vc_f(signed char a, signed char b)
{
    unsigned char m = 0;
    if (a < b)
        m |= 1;
    if (a >= b)
        m |= 2;
    if (a > b)
        m |= 4;
    if (a <= b)
        m |= 8;
    return m;
}
volatile long vl_a[8] = {(-2147483647L-1), 2147483647L, -1L, 0L, 65536L, -65536L, 2147418112L, 5L};
volatile long vl_b[8] = {2147483647L, (-2147483647L-1), 0L, -1L, 65535L, -65535L, -2147418113L, 5L};
/* 2147418112 against -2147418113 differs by 0xFFFE0001, negative as a long, yet the answer must be
   6 for greater. */
unsigned char vl_f(long a, long b)
{
    unsigned char m = 0;
    if (a < b)
        m |= 1;
    if (a >= b)
        m |= 2;
    if (a > b)
        m |= 4;
    if (a <= b)
        m |= 8;
    return m;
}
/* Takes the same pairs as vi_f, so vp_s must end equal to vi_s. */
unsigned char vp_f(const struct vp *p)
{
    unsigned char m = 0;
    if (p->a < p->b)
        m |= 1;
    if (p->a >= p->b)
        m |= 2;
    if (p->a > p->b)
        m |= 4;
    if (p->a <= p->b)
        m |= 8;
    return m;
}
/* These start at zero as static objects; the loops only accumulate into them. */
volatile unsigned int ci_s0, ci_x0, ci_s1, ci_x1, cu_s0, cu_x0, cl_s0, cl_x0, vi_s, vc_s, vl_s, vp_s;
void main(void)
{
    unsigned char i;
    unsigned int m;
    for (i = 0; i < 17; i++) {
        ci_x = ci_in[i];
        m = ci_m0(ci_x);
        /* The odd weight makes any single wrong mask change the sum, even modulo 65536, where it
           wraps. */
        ci_s0 += m * (unsigned int)(i * 2 + 1);
        ci_x0 ^= m << (i % 3);
    }
    for (i = 0; i < 17; i++) {
        ci_x = ci_in[i];
        m = ci_m1(ci_x);
        ci_s1 += m * (unsigned int)(i * 2 + 1);
        ci_x1 ^= m << (i % 3);
    }
    for (i = 0; i < 10; i++) {
        cu_x = cu_in[i];
        m = cu_m0(cu_x);
        cu_s0 += m * (unsigned int)(i * 2 + 1);
        cu_x0 ^= m << (i % 3);
    }
    for (i = 0; i < 18; i++) {
        cl_x = cl_in[i];
        m = cl_m0(cl_x);
        cl_s0 += m * (unsigned int)(i * 2 + 1);
        cl_x0 ^= m << (i % 3);
    }
    for (i = 0; i < 13; i++)
        vi_s += vi_f(vi_a[i], vi_b[i]) * (unsigned int)((i + 1) * (i + 1));
    for (i = 0; i < 8; i++)
        vc_s += vc_f(vc_a[i], vc_b[i]) * (unsigned int)((i + 1) * (i + 1));
    for (i = 0; i < 8; i++)
        vl_s += vl_f(vl_a[i], vl_b[i]) * (unsigned int)((i + 1) * (i + 1));
    /* v is refilled before each call, as vp_f sees nothing but the struct. */
    for (i = 0; i < 13; i++) {
        v.a = vi_a[i];
        v.b = vi_b[i];
        vp_s += vp_f(&v) * (unsigned int)((i + 1) * (i + 1));
    }
}
