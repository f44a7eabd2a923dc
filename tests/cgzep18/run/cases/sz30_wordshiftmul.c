/* expect a3=0x3a92 a4=0x541b a5=0xd51a a7=0xb5f8 a11=0x92ec a15=0x6ad0 r3=0x32d2 r4=0x2e1 r7=0x8675 r11=0xe622 r15=0xeab7 lo=0x7181 s5=-4992 bb=0xeb03 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A word shifted by 3 to 7 and by 11 to 15 into a temporary: left of
   unsigned and signed words, right of unsigned ones, parameters, a local
   and a banked global, with the sign bit, carries across the bytes, all
   ones and zero. */
const unsigned int ins[8] = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0x8001, 0x1234, 0xA5C3};
unsigned int a3;
unsigned int a4;
unsigned int a5;
unsigned int a7;
unsigned int a11;
unsigned int a15;
unsigned int r3;
unsigned int r4;
unsigned int r7;
unsigned int r11;
unsigned int r15;
unsigned int lo;
int s5;
unsigned int bb;
unsigned int bw[70], bv[70];

static unsigned int rot(unsigned int v) { return (v << 1) | (v >> 15); }
unsigned int f_a3(unsigned int a, unsigned int b) { return (a << 3) + b; }
unsigned int f_a4(unsigned int a, unsigned int b) { return (a << 4) + b; }
unsigned int f_a5(unsigned int a, unsigned int b) { return (a << 5) ^ b; }
unsigned int f_a7(unsigned int a, unsigned int b) { return (a << 7) | b; }
unsigned int f_a11(unsigned int a, unsigned int b) { return (a << 11) + b; }
unsigned int f_a15(unsigned int a, unsigned int b) { return (a << 15) + b; }
unsigned int f_r3(unsigned int a, unsigned int b) { return (a >> 3) + b; }
unsigned int f_r4(unsigned int a, unsigned int b) { return (a >> 4) ^ b; }
unsigned int f_r7(unsigned int a, unsigned int b) { return (a >> 7) + b; }
unsigned int f_r11(unsigned int a, unsigned int b) { return (a >> 11) + b; }
unsigned int f_r15(unsigned int a, unsigned int b) { return (a >> 15) + b; }
unsigned int f_lo(unsigned int a, unsigned int b)
{
    unsigned int t = a + b;
    return (t << 6) | (t >> 13);
}
int f_s5(int a, int b) { return (a << 5) - b; }

void main(void)
{
    unsigned char i;
    for (i = 0; i < 8; i++) {
        unsigned int x = ins[i], b = i * 0x1111u + 0x0F0Fu;
        a3 = rot(a3) ^ f_a3(x, b);
        a4 = rot(a4) ^ f_a4(x, b);
        a5 = rot(a5) ^ f_a5(x, b);
        a7 = rot(a7) ^ f_a7(x, b);
        a11 = rot(a11) ^ f_a11(x, b);
        a15 = rot(a15) ^ f_a15(x, b);
        r3 = rot(r3) ^ f_r3(x, b);
        r4 = rot(r4) ^ f_r4(x, b);
        r7 = rot(r7) ^ f_r7(x, b);
        r11 = rot(r11) ^ f_r11(x, b);
        r15 = rot(r15) ^ f_r15(x, b);
        lo = rot(lo) ^ f_lo(x, b);
        s5 = (int)(rot((unsigned int)s5) ^ (unsigned int)f_s5((int)x, (int)b));
        bw[3] = x;
        bv[60] = x;
        bb = rot(bb) ^ ((bw[3] << 4) + 1) ^ (bv[60] >> 5);
    }
}
