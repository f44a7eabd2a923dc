/* expect r_direct=0 r_sum=0 r_words=0 r_mixed=0 r_cast=0 r_stored=0 r_vol=0 r_local=0 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Initialised file-local tables that nothing writes, read by index, through
   const pointers of bytes and of words and from a function's static; beside
   them tables that look alike but are written: directly, through a pointer
   that casts const away, through a pointer that also reaches RAM, and a
   volatile one. Each result is the count of wrong values read back. */
volatile unsigned char pad[150];
volatile unsigned char r_direct, r_sum, r_words, r_mixed, r_cast, r_stored, r_vol, r_local;

static unsigned char bytes[8] = {0, 1, 0x7f, 0x80, 0xfe, 0xff, 0x55, 0xaa};
static int words[6] = {0, -1, 0x7fff, (int)0x8000, 0x00ff, 0x0100};
static unsigned char shared[4] = {10, 20, 30, 40};
static unsigned char ram[4] = {1, 2, 3, 4};
static unsigned char casted[3] = {7, 8, 9};
static unsigned char stored[3] = {0x80, 0x81, 0x82};
static volatile unsigned char vol[2] = {0x33, 0xcc};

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

static void unconst(const unsigned char *p, unsigned char v)
{
    unsigned char *q = (unsigned char *)p;
    q[1] = v;
}

static unsigned char local(unsigned char i)
{
    static unsigned char squares[5] = {0, 1, 4, 9, 16};
    return squares[i];
}

int main(void)
{
    unsigned char i, bad = 0;
    static const unsigned char want[8] = {0, 1, 0x7f, 0x80, 0xfe, 0xff, 0x55, 0xaa};
    pad[0] = 1;
    for (i = 0; i < 8; i++)
        bad += bytes[i] != want[i];
    bad += (signed char)bytes[5] != -1;
    bad += bytes[3] <= bytes[2];
    r_direct = bad;
    r_sum = byteSum(bytes, 8) != (unsigned char)(0 + 1 + 0x7f + 0x80 + 0xfe + 0xff + 0x55 + 0xaa);
    r_sum += byteSum(bytes + 2, 2) != 0xff;
    bad = wordSum(words, 6) != (unsigned int)(0u + 0xffffu + 0x7fffu + 0x8000u + 0xffu + 0x100u);
    bad += words[1] != -1;
    bad += words[3] >= 0;
    bad += words[2] + 1 != (int)0x8000;
    r_words = bad;
    /* one pointer reaches both a table never written and one that is */
    ram[0] = 5;
    bad = byteSum(shared, 4) != 100;
    bad += byteSum(ram, 4) != 14;
    r_mixed = bad;
    unconst(casted, 0xff);
    r_cast = casted[1] != 0xff || casted[0] != 7;
    for (i = 0; i < 3; i++)
        stored[i] = (unsigned char)(stored[i] + i);
    r_stored = stored[0] != 0x80 || stored[1] != 0x82 || stored[2] != 0x84;
    r_vol = vol[0] != 0x33 || vol[1] != 0xcc;
    bad = 0;
    for (i = 0; i < 5; i++)
        bad += local(i) != i * i;
    r_local = bad;
    return 0;
}
