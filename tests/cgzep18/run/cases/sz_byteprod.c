/* expect b0=88 b1=56 b2=-70 b3=21 b4=108 b5=0 b6=65 b7=208 b8=-42 b9=-655 b10=48 b11=128 b12=2 b13=239 */
/* A byte times a constant by the hardware multiply in line: the low byte
   of the product for either signedness, wrapping, a zero operand, the low
   byte of an int, a computed byte, compound x *= k, and a record index
   scaled by its size. */
volatile unsigned char u = 200, z = 0, one = 1;
volatile signed char s = -7;
volatile unsigned int w = 0x1234;
volatile unsigned char b0, b1, b4, b5, b6, b7, b10, b11, b12, b13;
volatile signed char b2, b3, b8;
volatile int b9;
struct rec {
    unsigned char a, b, c;
    int d;
};
struct rec tab[10];

void main(void)
{
    unsigned char x = u, i, k = 3;
    signed char y = s;
    b0 = (unsigned char)(u * 3);
    b1 = (unsigned char)(u * 255);
    b2 = (signed char)(s * 10);
    b3 = (signed char)(s * -3);
    b4 = (unsigned char)((unsigned char)w * 7);
    b5 = (unsigned char)(z * 99);
    b6 = (unsigned char)(u * 8 + one);
    x *= 10;
    b7 = x;
    y *= 6;
    b8 = y;
    for (i = 0; i < 10; i++) {
        tab[i].c = (unsigned char)(i * 5);
        tab[i].d = i * -100;
    }
    b9 = tab[7].d + tab[9].c;
    b10 = (unsigned char)(k * 6) + (unsigned char)(k * 10);
    b11 = (unsigned char)((u >> 4) * 10 + (u & 15));
    b12 = (unsigned char)(((unsigned char)(u + one) & 7) * 2);
    b13 = (unsigned char)((unsigned char)(u ^ 0x55) * -5);
}
