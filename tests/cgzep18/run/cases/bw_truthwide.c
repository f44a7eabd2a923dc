/* warnings allowed */
/* expect r0=5 r1=-99999 r2=3000000000 r3=16384 r4=32768 r5=1048576 r6=-1 r7=1 r8=1 r9=1 r10=1 r11=201 r12=-99 r13=-1 r14=4294967295 r15=32766 r16=20000 r17=-50000 r18=-3 r19=2147483648 f0=6 f1=-99999 f2=3000000000 f3=-3 f4=4096 f5=32768 f6=1073741824 f7=1 f8=1 f9=1 f10=-1 f11=201 f12=-6 f13=-1 f14=3000000001 f15=20000 f16=131072 f17=5 f18=1 f19=-7 f20=40001 f21=0 g0=-100000 g1=-99999 g2=8 g3=-99999 g4=-100000 g5=-99999 g6=6 g7=6 g8=-100000 g9=4 s=4 h0=1 h1=0 h2=1 h3=1 h4=0 h5=254 h6=1 h7=0 h8=0 h9=1 */
/* Truth values (compares, !, && and ||) as operands of wider arithmetic,
   shifts and compares, and converted to 1, 2 and 4 bytes, signed and
   unsigned. The r cases read volatile operands. In the f cases k and z
   never change, so an && or || is decided by one operand at compile time
   and the other stands for its value, at the width the && had. The g
   cases put such values after a comma, in the branches of ?: and under !.
   The h cases order truth values: a bit is 0 or 1, against a constant too. */
volatile signed char c = -7;
volatile unsigned char uc = 200;
volatile int a = 5, b = -3;
volatile unsigned int u = 40000u;
volatile long l = -100000L;
volatile unsigned long ul = 3000000000UL;
int k = 5;
unsigned char z;
volatile int r0, r3, r6, r7, r8, r9, r15, r18;
volatile unsigned int r4, r16;
volatile long r1, r5, r10, r13, r17;
volatile unsigned long r2, r14, r19;
volatile unsigned char r11;
volatile signed char r12;
volatile int f0, f3, f4, f7, f8, f9, f10, f17, f18, f21;
volatile unsigned int f5, f15, f20;
volatile long f1, f6, f13, f16;
volatile unsigned long f2, f14;
volatile unsigned char f11;
volatile signed char f12, f19;
volatile int s, g2, g6, g7, g9;
volatile long g0, g1, g3, g4, g5, g8;
volatile int h0, h1, h2, h3, h4, h6, h7, h8, h9;
volatile unsigned char h5;

void main(void)
{
    r0 = (a < b) + a;
    r1 = (a != b) + l;
    r2 = (c <= b) * ul;
    r3 = (a > b) << 14;
    r4 = (unsigned int)(uc >= 200) << 15;
    r5 = (long)(a == 5) << 20;
    r6 = -(a >= b);
    r7 = (a < b) == 0;
    r8 = (a < b) < u;
    r9 = (l < 0) == (ul > 5);
    r10 = (long)!(a < b);
    r11 = (a != 0 && b != 0) + uc;
    r12 = (signed char)(a == b || c < 0) - 100;
    r13 = (long)(a > 0 && b > 0) - 1;
    r14 = (unsigned long)(a < b || c > 0) - 1;
    r15 = (a > b) ^ 0x7FFF;
    r16 = u >> (a > b);
    r17 = l >> (a > 0);
    r18 = !a + b;
    r19 = (unsigned long)(c < 0) << 31;

    f0 = (a > b || k == 0) + a;
    f1 = (long)(a > b && k != 0) + l;
    f2 = (unsigned long)(a != b && uc >= 0) * ul;
    f3 = (k == 0 && a > b) + b;
    f4 = (k != 0 || a > b) << 12;
    f5 = (unsigned int)(a > b && z == 0) << 15;
    f6 = (long)(a > b && k) << 30;
    f7 = (a > b && k != 0) < u;
    f8 = (unsigned int)(a > b && uc >= 0) < u;
    f9 = (long)(a > b && k) != l;
    f10 = (a > b && z) - 1;
    f11 = (a > b && k) + uc;
    f12 = (signed char)(a < b || z) - (signed char)(uc >= 0 && c < 0) * 6;
    f13 = (long)(a < b || z) - 1;
    f14 = (unsigned long)(a > b || z) + ul;
    f15 = u >> (a > b && k);
    f16 = (long)(!(a < b) && k) << 17;
    f17 = (int)((int)(11701 >> 3) != (int)(a == -26645) && (int)(a == -26645) >= (int)(11701 >> 3)) + a;
    f18 = (unsigned int)((unsigned char)(a * b) != (unsigned char)(k == 14) && (unsigned char)(a * b) >= (unsigned char)(k == 14)) < (unsigned int)uc;
    f19 = (signed char)(a > b && k) * c;
    f20 = (unsigned int)(uc >= 0 && a > b) + u;
    f21 = (long)(k == 0 || z) == l;

    g0 = (long)(s = 3, a < b && k) + l;
    g1 = (long)(s = 4, a > b) + l;
    g2 = (s = 4, a > b || k) << 3;
    g3 = (long)(a > b ? a > 0 : b < 0) + l;
    g4 = (long)(k ? a < b : b < 0) + l;
    g5 = (long)(a > b ? (k && a) : 0) + l;
    g6 = !(a < b && k) + a;
    g7 = !(k == 0 || a < b) + a;
    g8 = (long)(a < b || k) * l;
    g9 = (a < b) + (a > b && k) + (a == b || k) + (uc >= 0 && b) + (a != b);

    h0 = (signed char)(a < b) < (signed char)(k != 0);
    h1 = (signed char)(a > b) < (signed char)(k != 0);
    h2 = (unsigned char)(a > b) >= (unsigned char)(k == 5);
    h3 = (int)(a < b) >= (int)(z != 0);
    h4 = (long)(a > b) < (long)(z != 0);
    h5 = ~(signed char)((signed char)(a < b) < (signed char)(k > 0));
    h6 = (signed char)(a < b) < (signed char)(l < 0);
    h7 = (unsigned char)(a < b) >= (unsigned char)(l < 0);
    h8 = (long)(a > b) <= (long)(l > 0);
    h9 = (a > b) > (l > 0);
}
