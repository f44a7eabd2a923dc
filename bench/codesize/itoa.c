/* Number formatting: signed decimal, fixed width hexadecimal, zero padding. */
char text[12];
char hex[5];
char padded[6];

char *format_int(char *out, int v)
{
    char digits[6];
    unsigned char n = 0;
    unsigned int u = v < 0 ? (unsigned int)-v : (unsigned int)v;
    char *p = out;
    /* The body runs at least once, so zero still gives the digit 0. */
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *p++ = '-';
    /* The digits were stored lowest first, so they are read back from the end. */
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return out;
}

void format_hex(char *out, unsigned int v)
{
    static const char nibble[] = "0123456789ABCDEF";
    signed char i;
    /* The index must be signed: the loop ends when it drops to -1. */
    for (i = 3; i >= 0; i--) {
        out[i] = nibble[v & 15];
        v >>= 4;
    }
    out[4] = 0;
}

void format_padded(char *out, unsigned int v, unsigned char width)
{
    /* The terminator goes in first because the loop counts width down; out needs width + 1 bytes.
       42 in width 5 gives 00042, and digits beyond the width are dropped. */
    out[width] = 0;
    while (width--) {
        out[width] = (char)('0' + v % 10);
        v /= 10;
    }
}

void main(void)
{
    format_int(text, -31415);
    format_hex(hex, 0xBEEF);
    format_padded(padded, 42, 5);
    for (;;)
        ;
}
