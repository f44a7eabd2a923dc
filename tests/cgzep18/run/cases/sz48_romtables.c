/* expect r_direct=0 r_sum=0 r_words=0 r_local=0 r_last=170 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* File-local tables that are initialised and never written, the only
   initialised data of the program: read by index (constant and variable),
   through const pointers of bytes and of words, and from a function's
   static; the values at the byte and word edges. Each result but the last
   is the count of wrong values read back. */
volatile unsigned char pad[150];
volatile unsigned char r_direct, r_sum, r_words, r_local, r_last;

static unsigned char bytes[8] = {0, 1, 0x7f, 0x80, 0xfe, 0xff, 0x55, 0xaa};
static int words[6] = {0, -1, 0x7fff, (int)0x8000, 0x00ff, 0x0100};

static unsigned char byteSum(const unsigned char *p, unsigned char n)
{
    unsigned char s = 0;
    while (n--)
        s += *p++;
    return s;
}

static unsigned int wordSum(const int *p, unsigned char n)
{
    unsigned int s = 0;
    while (n--)
        s += (unsigned int)*p++;
    return s;
}

static unsigned char local(unsigned char i)
{
    static unsigned char squares[5] = {0, 1, 4, 9, 16};
    return squares[i];
}

int main(void)
{
    unsigned char i, bad = 0;
    pad[0] = 1;
    bad += bytes[0] != 0;
    bad += bytes[2] != 0x7f;
    bad += bytes[3] != 0x80;
    bad += (signed char)bytes[5] != -1;
    bad += bytes[3] <= bytes[2];
    for (i = 0; i < 8; i++)
        bad += bytes[i] != (unsigned char)(i == 0 ? 0 : i == 1 ? 1 : i == 2 ? 0x7f : i == 3 ? 0x80 : i == 4 ? 0xfe : i == 5 ? 0xff : i == 6 ? 0x55 : 0xaa);
    r_direct = bad;
    r_sum = byteSum(bytes, 8) != (unsigned char)(0 + 1 + 0x7f + 0x80 + 0xfe + 0xff + 0x55 + 0xaa);
    r_sum += byteSum(bytes + 2, 2) != 0xff;
    r_sum += byteSum(bytes + 7, 1) != 0xaa;
    bad = wordSum(words, 6) != (unsigned int)(0u + 0xffffu + 0x7fffu + 0x8000u + 0xffu + 0x100u);
    bad += wordSum(words + 4, 2) != 0x01ff;
    bad += words[1] != -1;
    bad += words[3] >= 0;
    bad += words[2] + 1 != (int)0x8000;
    r_words = bad;
    bad = 0;
    for (i = 0; i < 5; i++)
        bad += local(i) != i * i;
    r_local = bad;
    r_last = bytes[7];
    return 0;
}
