/* expect r0=12741 r1=244 r2=-12359 r3=-1 r4=-20491 r5=44 r6=26846 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Both arms of a bit test that begin alike: a value negated or not by a
   bit, tested in W or in RAM (signs and truncation at the byte edges); a
   shift whose carry is cleared on both arms of a test of the bit shifted
   out, and a word built the same way. */
static const unsigned char text[] = "123456789";
volatile int r0, r1, r2, r3, r4, r5, r6;

signed char pick(unsigned char q, int v)
{
    return (signed char)((q & 2) ? -v : v);
}

/* q no longer in W at the test */
signed char pickhi(unsigned char a, int v)
{
    unsigned char q = a >> 6;
    v += a & 3;
    return (signed char)((q & 2) ? -v : v);
}

unsigned char step(unsigned char c)
{
    if (c & 0x80)
        c = (unsigned char)((c << 1) ^ 0x07);
    else
        c <<= 1;
    return c;
}

unsigned char crc8(const unsigned char *p, unsigned char n)
{
    unsigned char crc = 0, bit;
    while (n--) {
        crc ^= *p++;
        for (bit = 0; bit < 8; bit++)
            crc = step(crc);
    }
    return crc;
}

unsigned int wstep(unsigned int w, unsigned char k)
{
    if (k & 1)
        w = (w << 1) ^ 0x1021;
    else
        w <<= 1;
    return w;
}

int main(void)
{
    static const int vals[] = { 0, 1, -1, 127, -128, 128, 255, -129, 300 };
    static const unsigned char qs[] = { 0, 2, 3, 0xFF, 0xFD };
    unsigned char i, j;
    unsigned int w = 0x1234, sum = 0, acc = 0;
    for (i = 0; i < sizeof vals / sizeof vals[0]; i++)
        for (j = 0; j < sizeof qs; j++)
            acc = acc * 3u + (unsigned int)pick(qs[j], vals[i]);
    r0 = (int)acc;
    r1 = crc8(text, 9);
    for (i = 0; i < 255; i++)
        sum += (unsigned int)step(i) * (i + 1u);
    r2 = (int)(sum + step(255));
    r3 = pick(0xFE, 1);
    for (i = 0; i < 32; i++)
        w = wstep(w, (unsigned char)(i * 5u));
    r4 = (int)w;
    r5 = pick(0x42, -300);
    acc = 0;
    for (i = 0; i < sizeof vals / sizeof vals[0]; i++)
        for (j = 0; j < sizeof qs; j++)
            acc = acc * 5u + (unsigned int)pickhi((unsigned char)(qs[j] ^ (i * 0x21u)), vals[i]);
    r6 = (int)acc;
    return 0;
}
