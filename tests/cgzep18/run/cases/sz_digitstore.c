/* expect r0=48 r1=6488 r2=-21495 r3=1095 r4=1776 r5=156 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Digits and masked bytes stored into buffers through an index: the value
   is computed after the element's address. Values at 0, all ones, the
   sign boundary and a carry out of the low byte; indexes 0 and the last. */
char text[8];
unsigned char nib[8];
unsigned char page[256];
volatile int r0, r1, r2, r3, r4, r5;

unsigned char put_digits(char *out, unsigned int u)
{
    char d[6];
    unsigned char n = 0, k = 0;
    do {
        d[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    while (n)
        out[k++] = d[--n];
    out[k] = 0;
    return k;
}

int sum_text(void)
{
    int s = 0;
    unsigned char i;
    for (i = 0; text[i]; i++)
        s = s * 3 + text[i];
    return s;
}

void put_nibbles(unsigned int v)
{
    signed char i;
    for (i = 3; i >= 0; i--) {
        nib[i] = (unsigned char)((v & 15) | 0x40);
        v >>= 4;
    }
}

int main(void)
{
    unsigned char i, last = 0;
    put_digits(text, 0);
    r0 = sum_text();
    put_digits(text, 65535u);
    r1 = sum_text();
    put_digits(text, 32768u);
    r2 = sum_text();
    r2 += (int)put_digits(text, 255);
    r2 = r2 * 7 + sum_text();
    put_nibbles(0xF00F);
    r3 = nib[0] + nib[1] * 2 + nib[2] * 4 + nib[3] * 8;
    for (i = 250; i != 0; i++) {
        page[i] = (unsigned char)(i + 0xF0);
        last = i;
    }
    page[0] = (unsigned char)(last ^ 0x5A);
    r4 = page[250] + page[255] * 3 + page[0] * 5;
    r5 = text[0] + text[1] + text[2] + text[3];
    return 0;
}
