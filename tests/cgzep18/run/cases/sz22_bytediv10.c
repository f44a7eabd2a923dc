/* expect h0=44256 h1=16320 h2=58688 h3=29568 h4=33152 h5=60128 b0=0 b1=1 b2=9 b3=16 b4=153 b5=160 b6=149 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Unsigned bytes / and % by 10 and 100 over every byte value: of a
   variable, of a computed byte, as x /= and x %=, and the packed BCD of
   0, 1, 9, 10, 99, 100 and 255 from a parameter. Each hash is
   h = h * 31 + value over x = 0 .. 255. */
typedef unsigned char UC;
volatile UC e[7] = {0, 1, 9, 10, 99, 100, 255};
volatile unsigned int n = 256;
unsigned int h0, h1, h2, h3, h4, h5;
volatile UC b0, b1, b2, b3, b4, b5, b6;

UC to_bcd(UC v)
{
    return (UC)(((v / 10) << 4) | (v % 10));
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < n; i++) {
        UC x = (UC)i, z = x, w = x, a = x, b = x;
        h0 = h0 * 31 + (UC)(x / 10);
        h1 = h1 * 31 + (UC)(x % 10);
        h2 = h2 * 31 + (UC)(x / 100);
        h3 = h3 * 31 + (UC)(x % 100);
        h4 = h4 * 31 + (UC)((UC)(x ^ 0x5A) / 10 * 16 + (UC)(x ^ 0x5A) % 100);
        z /= 10;
        w %= 10;
        a /= 100;
        b %= 100;
        h5 = h5 * 31 + (UC)(z + w * 3 + a * 5 + b * 7);
    }
    b0 = to_bcd(e[0]);
    b1 = to_bcd(e[1]);
    b2 = to_bcd(e[2]);
    b3 = to_bcd(e[3]);
    b4 = to_bcd(e[4]);
    b5 = to_bcd(e[5]);
    b6 = to_bcd(e[6]);
}
