/* expect r_scale=107545721 r_uscale=4003451001 r_mid=1339807763 r_keep=1211109920 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Wide products of which only the middle bytes are kept: the sign of the
   top byte is worked out and never read. Signed and unsigned, over edge
   values, with a case that keeps the whole product beside. */
volatile unsigned long r_scale, r_uscale, r_mid, r_keep;
static int last_in, last_out;

static const int ins[] = { 0, 1, -1, 0x7f, 0x80, -0x80, 0xff, 0x100, 0x7fff, -0x8000, 0x1234, -0x4321 };
static const unsigned char gains[] = { 0, 1, 0x7f, 0x80, 0xf0, 0xff };

int scale(int x, unsigned char g)
{
    long y = (long)x * g;
    return (int)(y >> 8);
}

unsigned int uscale(unsigned int x, unsigned char g)
{
    unsigned long y = (unsigned long)x * g;
    return (unsigned int)(y >> 8);
}

int highpass(int x)
{
    long y = (long)(last_out + x - last_in) * 240;
    last_in = x;
    last_out = (int)(y >> 8);
    return last_out;
}

long keep(int x, unsigned char g)
{
    long y = (long)x * g;
    last_out = (int)(y >> 8);
    return y;
}

static unsigned long step(unsigned long h, unsigned int v)
{
    return (h << 1) + h + v;
}

void main(void)
{
    unsigned char i, k;
    for (i = 0; i < sizeof ins / sizeof ins[0]; i++)
        for (k = 0; k < sizeof gains; k++) {
            r_scale = step(r_scale, (unsigned int)scale(ins[i], gains[k]));
            r_uscale = step(r_uscale, uscale((unsigned int)ins[i], gains[k]));
            r_keep = step(r_keep, (unsigned int)(keep(ins[i], gains[k]) >> 16));
            r_keep = step(r_keep, (unsigned int)last_out);
        }
    last_out = 0;
    for (i = 0; i < sizeof ins / sizeof ins[0]; i++)
        r_mid = step(r_mid, (unsigned int)highpass(ins[i]));
}
