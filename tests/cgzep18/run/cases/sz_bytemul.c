/* expect b0=1 b1=88 b2=128 b3=0 b4=200 b5=241 b6=176 b7=32 b8=57 b9=90 b10=88 b11=3 b12=120
   c0=127 c1=-77 c2=63 c3=-128 c4=18 d0=249 d1=182 d2=2 */
/* options --stack=hybrid */
/* routines ___bmul */
/* Byte products in line: the low byte of W times the other byte, of
   either signedness, direct operands in and out of the access bank,
   computed ones, call results, x *= y, a product used further; and the
   same in a recursive function, whose frame is on the software stack. */
volatile unsigned char u0 = 0, u1 = 1, u3 = 3, u16 = 16, u128 = 128, u200 = 200, u255 = 255;
volatile signed char sm1 = -1, sm7 = -7, s11 = 11, sm128 = -128;
unsigned char pad[150];
volatile unsigned char faru = 251;
volatile signed char fars = -9;
volatile unsigned char b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12;
volatile signed char c0, c1, c2, c3, c4;
volatile unsigned char d0, d1, d2;

unsigned char give(unsigned char x)
{
    return x;
}

unsigned char deep(unsigned char n, unsigned char x, unsigned char y)
{
    if (n > 0)
        return (unsigned char)(deep((unsigned char)(n - 1), x, y) + 1);
    return (unsigned char)(x * y + (unsigned char)(x + 1) * y);
}

void main(void)
{
    unsigned char i, acc = 1, k = 7;
    b0 = u255 * u255;
    b1 = u200 * u3;
    b2 = u128 * u3;
    b3 = u0 * u255;
    b4 = u1 * u200;
    b5 = faru * u3;
    b6 = u16 * faru;
    b7 = (unsigned char)(u3 + u1) * u200;
    b8 = u255 * (unsigned char)(u200 - u1);
    b9 = (unsigned char)(u3 + u3) * (unsigned char)(u16 - u1);
    b10 = give(u200) * u3;
    b11 = (unsigned char)(u16 * u16 + u3);
    for (i = 1; i < 6; i++)
        acc *= i;
    b12 = acc;
    k *= u255;
    d0 = k;
    c0 = sm1 * sm128 + sm1;
    c1 = sm7 * s11;
    c2 = fars * sm7;
    c3 = sm128 * u1;
    c4 = (signed char)(sm7 - s11) * sm1;
    d1 = deep(3, u200, u3);
    d2 = deep(1, u255, u255);
}
