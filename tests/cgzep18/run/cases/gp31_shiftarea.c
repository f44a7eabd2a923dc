/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect g0=12 g1=128 g2=192 g3=0 g4=-16 g5=64 g6=8 all=244 */
/* A byte taken from a call's value shifted left by a constant: the low
   byte of the value area, which cannot be read in place as a byte, is
   copied and shifted there (the in-place rotation wants a byte operand).
   A volatile divisor keeps the division a call of its own; the results
   are plain variables, shifted in place, and read at the end. */
volatile unsigned char k = 3, seven = 7;
unsigned int a, b;
int s;
unsigned long w;
unsigned char g0, g1, g2, g3, g5, g6;
signed char g4;
volatile unsigned char all;

unsigned char low(unsigned int v) { return (unsigned char)((v / k) << 2); }

void main(void)
{
    a = k + 7u;
    b = a * 100u;
    s = -(int)b / 10;
    w = b * 100ul;
    g0 = low(a);                                     /* 3 << 2 */
    g1 = (unsigned char)((b % k) << 7);              /* 1 << 7 */
    g2 = (unsigned char)((unsigned long)(b / seven) << 5); /* 142 << 5 */
    g3 = (unsigned char)((b / k) << 8);
    g4 = (signed char)((int)(s / (int)k) << 4);      /* -33 << 4 */
    g5 = (unsigned char)((w / k) << 6);              /* 33333 << 6 */
    g6 = (unsigned char)((a * k + 1u) % (unsigned)(k + 2) << 3); /* 31 % 5 << 3 */
    all = g0 ^ g1 ^ g2 ^ g3 ^ (unsigned char)g4 ^ g5 ^ g6;
}
