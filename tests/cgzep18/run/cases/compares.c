/* expect e0=1 e1=0 e2=1 e3=1 e4=0 e5=1
   u0=1 u1=0 u2=1 u3=0 u4=1 u5=1
   s0=1 s1=0 s2=0 s3=1 s4=1 s5=0
   w0=1 w1=0 w2=0 w3=1 w4=1 w5=0
   t0=1 t1=0 t2=1 t3=0 t4=1 t5=0
   l0=1 l1=0 l2=1 l3=0 l4=0 l5=1
   z0=1 z1=0 z2=1 z3=0 */
/* Compares of 1 to 4 bytes, signed and unsigned, at the boundaries, each
   result stored as 0 or 1. */
volatile unsigned char e0, e1, e2, e3, e4, e5;
volatile unsigned char u0, u1, u2, u3, u4, u5;
volatile unsigned char s0, s1, s2, s3, s4, s5;
volatile unsigned char w0, w1, w2, w3, w4, w5;
volatile unsigned char t0, t1, t2, t3, t4, t5;
volatile unsigned char l0, l1, l2, l3, l4, l5;
volatile unsigned char z0, z1, z2, z3;

volatile signed char sc_m1 = -1, sc_0 = 0;
volatile unsigned char uc_7f = 0x7F, uc_80 = 0x80, uc_80b = 0x80;
volatile int i_m1 = -1, i_0 = 0;
volatile unsigned int ui_ffff = 0xFFFF, ui_0 = 0;
volatile short long m_m1 = -1, m_0 = 0;
volatile unsigned short long um_7f = 0x7FFFFF, um_80 = 0x800000;
volatile long l_m1 = -1, l_0 = 0;
volatile unsigned long ul_ffff = 0xFFFF, ul_big = 0x80000000;
int zero;

void main(void)
{
    e0 = uc_7f == 0x7F;
    e1 = uc_7f != 0x7F;
    e2 = uc_7f != uc_80;
    e3 = i_m1 == -1;
    e4 = l_m1 == l_0;
    e5 = ul_ffff != ul_big;

    u0 = uc_7f < uc_80;
    u1 = uc_7f > uc_80;
    u2 = uc_80 >= uc_80b;
    u3 = ui_ffff < ui_0;
    u4 = ui_ffff > ui_0;
    u5 = ui_0 <= ui_ffff;

    s0 = sc_m1 < sc_0;
    s1 = sc_m1 > sc_0;
    s2 = sc_m1 >= sc_0;
    s3 = sc_0 >= sc_m1;
    s4 = sc_m1 <= sc_0;
    s5 = sc_0 <= sc_m1;

    w0 = i_m1 < i_0;
    w1 = i_m1 > i_0;
    w2 = i_m1 >= 0;
    w3 = i_0 > -1;
    w4 = i_m1 <= i_0;
    w5 = i_0 < i_m1;

    t0 = m_m1 < m_0;
    t1 = m_m1 > m_0;
    t2 = um_7f < um_80;
    t3 = um_7f >= um_80;
    t4 = um_80 > 0x7FFFFF;
    t5 = m_0 <= -1;

    l0 = l_m1 < l_0;
    l1 = l_m1 > 0;
    l2 = ul_ffff < ul_big;
    l3 = ul_big <= ul_ffff;
    l4 = l_0 < -1;
    l5 = l_0 >= l_m1;

    z0 = zero == 0;
    z1 = zero != 0;
    z2 = zero >= 0;
    z3 = zero < 0;
}
