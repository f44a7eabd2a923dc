/* expect r_sum=146330984 r_wide=3301836810 r_mix=1031235788 r_vol=4660 r_fill=324144 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Values copied on through a second variable: a byte read from a table,
   a long kept twice, a word copied to a global and to a volatile one, and
   a byte stored twice with a clear between. Edge values of both
   signednesses. */
volatile unsigned long r_sum, r_wide, r_mix;
volatile int r_vol;
volatile unsigned long r_fill;
unsigned char g_len, g_got = 9, g_sum;
unsigned char far_bytes[4];
unsigned int far_word;

static const unsigned char steps[] = { 0, 1, 0x7f, 0x80, 0xff, 5 };
static const long longs[] = { 0, -1, 0x7fffffffL, (long)0x80000000UL, 0x12345678L, -0x7f00ff01L };
static const int words[] = { 0, -1, 0x7f, 0x80, 0xff, 0x7fff, -0x8000, 0x1234 };

unsigned long walk(void)
{
    unsigned char g, i, gap;
    unsigned long s = 0;
    for (g = 0; g < sizeof steps; g++) {
        gap = steps[g];
        for (i = gap; i < 0x84 && i < gap + 3; i++)
            s = s * 31 + i;
        s += gap;
    }
    return s;
}

long keep(long a)
{
    long t, n;
    t = a;
    n = t;
    n += t >> 3;
    return n ^ t;
}

unsigned int spread(int w, unsigned char k)
{
    int t = w;
    unsigned int u;
    far_word = (unsigned int)t;
    r_vol = t;
    far_bytes[k & 3] = (unsigned char)t;
    u = (unsigned int)t;
    t = 1;
    return u + (unsigned int)t + far_word;
}

void fill(unsigned char k, unsigned char b)
{
    g_len = b + k;
    g_len = b;
    g_got = 0;
    g_sum = b;
}

void main(void)
{
    unsigned char i;
    unsigned long m = 0;
    r_sum = walk();
    for (i = 0; i < sizeof longs / sizeof longs[0]; i++)
        m = m * 3 + (unsigned long)keep(longs[i]);
    r_wide = m;
    m = 0;
    for (i = 0; i < sizeof words / sizeof words[0]; i++) {
        unsigned int v = spread(words[i], i);
        m = m * 5 + v + far_bytes[i & 3];
    }
    r_mix = m + (unsigned int)r_vol;
    m = 0;
    for (i = 0; i < sizeof steps; i++) {
        fill(i, steps[i]);
        m = m * 7 + g_len + g_got * 3u + g_sum * 5u;
    }
    r_fill = m;
}
