/* expect r_min=3276 r_max=3276 r_zero=0 r_neg=1 r_text=29 r_prod=-2 r_big=32766 r_kept=2 r_early=7 r_late=-6 r_long=93 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A value made on two ways, or changed in place, and then handed to a
   run-time routine: its magnitude to the division, its product to the
   multiplication, a long to the long division. Also when the value is
   read again after the call, when a way returns first, and for 0, -1,
   0x7fff, 0x8000 and 0xffff. */
volatile int r_min, r_max, r_zero, r_neg, r_text, r_prod, r_big, r_kept, r_early, r_late, r_long;
volatile int vin;
char text[8];

static unsigned int tenth(int v)
{
    unsigned int u = v < 0 ? 0u - (unsigned int)v : (unsigned int)v;
    return u / 10;
}

static unsigned char to_text(char *out, int v)
{
    char digits[6];
    unsigned char n = 0, len = 0;
    unsigned int u = v < 0 ? 0u - (unsigned int)v : (unsigned int)v;
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        out[len++] = '-';
    while (n)
        out[len++] = digits[--n];
    out[len] = 0;
    return len;
}

static int scaled(int a, unsigned char neg)
{
    int t;
    if (neg)
        t = -a;
    else
        t = a + 1;
    t += t;
    return t * vin;
}

/* the value is read again after the routine */
static int kept(int a)
{
    unsigned int t = a < 0 ? 0u - (unsigned int)a : (unsigned int)a;
    unsigned int q = t / 7;
    return (int)(q + t);
}

/* one way returns before the value reaches the routine */
static int early(int a)
{
    unsigned int t = (unsigned int)a + 3u;
    if (a < 0)
        return -6;
    return (int)(t / 10u);
}

static unsigned char long_tenths(long v)
{
    unsigned long u = v < 0 ? 0ul - (unsigned long)v : (unsigned long)v;
    unsigned char n = 0;
    do {
        n += (unsigned char)(u % 10);
        u /= 10;
    } while (u);
    return n;
}

void main(void)
{
    vin = -1;
    r_min = (int)tenth(-32768);
    r_max = (int)tenth(32767);
    r_zero = (int)tenth(0);
    r_neg = (int)tenth(-19);
    r_text = to_text(text, -32768) * 3;
    r_text += (text[0] == '-') + (text[1] == '3') + (text[5] == '8');
    r_text += to_text(text, 0);
    r_text += (text[0] == '0') * 2;
    r_text += to_text(text, -1) * 4;
    r_text -= (text[1] == '1') * 3;
    r_prod = scaled(0, 0);
    r_big = scaled(0x3fff, 1);
    r_kept = kept(-32768) - kept(32767) + kept(-1);
    r_early = early(67) + early(0);
    r_late = early(-1);
    r_long = long_tenths(-2147483647L - 1) + long_tenths(0x7fffffffL) + long_tenths(0);
}
