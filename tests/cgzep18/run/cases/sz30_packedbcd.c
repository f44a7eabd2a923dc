/* expect s_or=65358 s_rev=65358 s_plus=65358 s_glob=65358 s_vol=65358 s_sc=18384 s_two=62754 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Packed BCD of every byte, (v / 10 << 4) | v % 10, in both orders and with
   +: a parameter, a local, a global, a volatile (read as often as written)
   and a signed char (negative quotients and remainders), each sum weighted
   by the position; the quotient of one byte with the remainder of another. */
volatile unsigned int s_or, s_rev, s_plus, s_glob, s_vol, s_sc, s_two;
unsigned char g;
volatile unsigned char vv;

unsigned char bcd_or(unsigned char v) { return (unsigned char)(((v / 10) << 4) | (v % 10)); }
unsigned char bcd_rev(unsigned char v) { return (unsigned char)((v % 10) | ((v / 10) << 4)); }
unsigned char bcd_plus(unsigned char v)
{
    unsigned char t = v;
    return (unsigned char)((t % 10) + ((t / 10) << 4));
}
unsigned char bcd_glob(void) { return (unsigned char)((g % 10) | ((g / 10) << 4)); }
unsigned char bcd_vol(void) { return (unsigned char)(((vv / 10) << 4) | (vv % 10)); }
unsigned char bcd_two(unsigned char a, unsigned char b) { return (unsigned char)(((a / 10) << 4) | (b % 10)); }
unsigned char bcd_sc(signed char v) { return (unsigned char)(((v / 10) << 4) | (v % 10)); }

void main(void)
{
    unsigned int i;
    for (i = 0; i < 256; i++) {
        unsigned char v = (unsigned char)i;
        s_or += bcd_or(v) * (i + 1);
        s_rev += bcd_rev(v) * (i + 1);
        s_plus += bcd_plus(v) * (i + 1);
        g = v;
        s_glob += bcd_glob() * (i + 1);
        vv = v;
        s_vol += bcd_vol() * (i + 1);
        s_sc += bcd_sc((signed char)(i - 128)) * (i + 1);
        s_two += bcd_two(v, (unsigned char)(v + 7)) * (i + 1);
    }
}
