/* expect r_skip=3 r_none=0 r_inc=-32768 r_dec=255 r_neg=1 r_byte=128 r_long=65536 r_pack=4660 r_sum=10 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A function that returns its first parameter after changing it: the
   value goes back in the bytes the parameter came in. A pointer into a
   string, ints across the byte carry and the sign, a byte, a long, and
   bytes of a cleared word or'ed in. */
static const char text[] = "  ab";
unsigned char other[4] = {9, 8, 7, 6};
volatile int r_skip, r_none, r_inc, r_dec, r_neg, r_byte, r_sum;
volatile long r_long;
volatile unsigned int r_pack;

const char *skip(const char *s, char c)
{
    while (*s == c)
        s++;
    return s;
}

const char *none(const char *s)
{
    if (*s == 0)
        return s;
    return 0;
}

int inc(int v) { v++; return v; }
unsigned int dec(unsigned int v, unsigned int by) { v -= by; return v; }
unsigned char byte(unsigned char b) { b ^= 0x7f; return b; }
long lng(long v) { v += 1; return v; }

unsigned int pack(unsigned int w, const unsigned char *hi)
{
    w = 0;
    w |= (unsigned int)hi[0] << 8;
    w |= hi[1];
    return w;
}

void main(void)
{
    static const unsigned char bytes[] = {0x12, 0x34};
    const char *p = skip(text, ' ');
    r_skip = (int)(p - text) + (p[0] == 'a');
    r_none = none(p) != 0;
    r_inc = inc(0x7fff);
    r_dec = (int)dec(0x100, 1);
    r_neg = inc(-1) == 0;
    r_byte = byte(0xff);
    r_long = lng(0xffffL);
    r_pack = pack(0xffff, bytes);
    r_sum = other[0] + byte(0x7f) + (inc(0) == 1);
}
