/* expect r_mix=2423426514 r_umix=2242316562 r_byte=1155833440 r_far=1058165704 r_vol=408678670 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Values worked out in a temporary and then given to a local or a global:
   a product shifted (signed and unsigned), a byte stepped under a test, a
   byte out of the access bank, a word in a static of it, and a volatile
   target, over edge values of both signednesses; every result goes into
   a hash, so a wrong byte anywhere shows. */
unsigned char far_pad[200];
static int near_v;
volatile int vol_v;
volatile unsigned long r_mix, r_umix, r_byte, r_far, r_vol;

static const int sides[] = { 0, 1, -1, 0x7f, 0x80, -0x80, 0xff, 0x100, 0x7fff, -0x8000, 0x1234, -0x4321 };
static const unsigned char picks[] = { 0, 1, 2, 3, 0x7f, 0x80, 0xfe, 0xff };

int mix(int a, int b, unsigned char f)
{
    int v;
    v = a + (((b - a) * f) >> 2);
    return v;
}

unsigned int umix(unsigned int a, unsigned int b, unsigned char f)
{
    unsigned int v;
    v = a ^ (((b - a) * f) >> 3);
    return v;
}

unsigned char stepped(unsigned char x, unsigned char y)
{
    unsigned char t;
    t = (unsigned char)((x + y) << 1);
    if (y & 1)
        t = (unsigned char)(t + 1);
    return (unsigned char)(t ^ x);
}

void to_far(int a, unsigned char f)
{
    far_pad[150] = (unsigned char)((a + f) << 1);
}

int to_near(int a, unsigned char f)
{
    near_v = (a * f) >> 1;
    return near_v;
}

void to_vol(int a, unsigned char f)
{
    vol_v = (a * f) >> 1;
}

static unsigned long step(unsigned long h, unsigned int v)
{
    return (h << 1) + h + v;
}

void main(void)
{
    unsigned char i, j, k;
    for (i = 0; i < sizeof sides / sizeof sides[0]; i++)
        for (j = 0; j < sizeof sides / sizeof sides[0]; j++)
            for (k = 0; k < sizeof picks; k++) {
                r_mix = step(r_mix, (unsigned int)mix(sides[i], sides[j], picks[k]));
                r_umix = step(r_umix, umix((unsigned int)sides[i], (unsigned int)sides[j], picks[k]));
            }
    for (i = 0; i < sizeof picks; i++)
        for (j = 0; j < sizeof picks; j++)
            r_byte = step(r_byte, stepped(picks[i], picks[j]));
    for (i = 0; i < sizeof sides / sizeof sides[0]; i++)
        for (k = 0; k < sizeof picks; k++) {
            to_far(sides[i], picks[k]);
            far_pad[199] = (unsigned char)k;
            r_far = step(r_far, (unsigned int)far_pad[150] + far_pad[199]);
            r_far = step(r_far, (unsigned int)to_near(sides[i], picks[k]));
            r_far = step(r_far, (unsigned int)near_v + 1u);
            to_vol(sides[i], picks[k]);
            r_vol = step(r_vol, (unsigned int)vol_v);
        }
}
