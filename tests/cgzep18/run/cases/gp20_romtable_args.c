/* expect r_sum=0 r_rec=0 r_back=0 r_mid=43 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Never-written file-local tables, kept in program memory, whose
   addresses (bare, plus and minus an offset) are passed to functions with
   frames on the software stack (recursive ones keep their frames there in
   the hybrid model too), kept in a pointer on a frame and walked
   backwards. */
volatile unsigned char r_sum, r_rec, r_back, r_mid;

static unsigned char bytes[6] = {3, 0x80, 0xff, 7, 0x55, 21};
static int words[4] = {-2, 0x1234, (int)0x8001, 300};

static unsigned char sumTo(const unsigned char *p, unsigned char n)
{
    return n ? (unsigned char)(*p + sumTo(p + 1, n - 1)) : 0;
}

static int wordAt(const int *p, unsigned char i)
{
    return i ? wordAt(p + 1, i - 1) : *p;
}

static unsigned char backwards(const unsigned char *end, unsigned char n)
{
    const unsigned char *q = end;
    unsigned char s = 0;
    while (n--)
        s = (unsigned char)(s * 3 + *--q);
    return s;
}

int main(void)
{
    unsigned char bad = 0;
    bad += sumTo(bytes, 6) != (unsigned char)(3 + 0x80 + 0xff + 7 + 0x55 + 21);
    bad += sumTo(bytes + 4, 2) != 0x55 + 21;
    bad += sumTo(bytes + 5, 1) != 21;
    r_sum = bad;
    bad = wordAt(words, 0) != -2;
    bad += wordAt(words + 1, 2) != 300;
    bad += wordAt(words, 2) != (int)0x8001;
    bad += (unsigned int)wordAt(words + 3 - 2, 0) != 0x1234u;
    r_rec = bad;
    r_back = backwards(bytes + 6, 6) != (unsigned char)(((((21 * 3 + 0x55) * 3 + 7) * 3 + 0xff) * 3 + 0x80) * 3 + 3);
    r_mid = (unsigned char)(bytes[0] + sumTo(bytes + 3, 1) * 3 + sumTo(bytes + 6 - 1, 1) - 2);
    return 0;
}
