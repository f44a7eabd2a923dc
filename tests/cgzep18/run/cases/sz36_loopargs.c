/* expect r_digits=22 r_sum=102 r_pad=12345 r_zero=1 r_top=32768 r_pow=6561 r_ldig=10 r_lsum=57 r_adj=11 r_text=3813 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Loops that hand a value to a run-time routine and take its result back
   into the same variable for the next round: unsigned and signed
   division with the remainder, a product, a long division, and a loop that
   changes the value again after the routine, for 0, 0x7fff, 0x8000, 0xffff
   and a long across all its bytes. */
volatile int r_digits, r_sum, r_pad, r_zero, r_top, r_pow, r_ldig, r_lsum, r_adj, r_text;
char text[8];

unsigned char count_digits(unsigned int u)
{
    unsigned char n = 0;
    do {
        u /= 10;
        n++;
    } while (u);
    return n;
}

unsigned char digit_sum(unsigned int u)
{
    unsigned char s = 0;
    while (u) {
        s += (unsigned char)(u % 10);
        u /= 10;
    }
    return s;
}

unsigned int padded(unsigned int v, unsigned char width)
{
    unsigned int back = 0, scale = 1;
    while (width--) {
        back += (v % 10) * scale;
        scale *= 10;
        v /= 10;
    }
    return back;
}

unsigned int power3(unsigned char k)
{
    unsigned int p = 1;
    while (k--)
        p *= 3;
    return p;
}

unsigned char long_digits(unsigned long u, unsigned char *sum)
{
    unsigned char n = 0;
    *sum = 0;
    do {
        *sum += (unsigned char)(u % 10);
        u /= 10;
        n++;
    } while (u);
    return n;
}

unsigned char adjusted(unsigned int u)
{
    unsigned char n = 0;
    while (u > 1) {
        u /= 3;
        u += 1;
        n++;
        if (n > 20)
            break;
    }
    return n;
}

char *to_text(char *out, int v)
{
    char d[6];
    unsigned char n = 0;
    unsigned int u = v < 0 ? (unsigned int)-v : (unsigned int)v;
    char *p = out;
    do {
        d[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *p++ = '-';
    while (n)
        *p++ = d[--n];
    *p = 0;
    return out;
}

void main(void)
{
    unsigned char s;
    r_digits = count_digits(0) + count_digits(9) + count_digits(10) + count_digits(0x7fff) + count_digits(0x8000) +
               count_digits(0xffff) + count_digits(100);
    r_sum = digit_sum(0) + digit_sum(0xffff) + digit_sum(0x7fff) + digit_sum(0x8000) + digit_sum(999);
    r_pad = (int)padded(12345, 5);
    r_zero = padded(0, 3) == 0 && padded(7, 0) == 0;
    r_top = (int)padded(32768u, 5);
    r_pow = (int)power3(8);
    r_ldig = long_digits(0xffffffffUL, &s);
    r_lsum = s;
    r_adj = adjusted(0xffff);
    to_text(text, -32768);
    r_text = (text[0] == '-') + (text[1] - '0') * 1000 + (text[5] - '0') * 100 + (text[6] == 0) * 10;
    r_text += to_text(text, 0)[0] == '0';
    r_text += to_text(text, 0x7fff)[4] == '7';
}
