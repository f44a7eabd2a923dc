/* expect r0=27828 r1=124 r2=11484 r3=1020 r4=1805 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte times 4 kept to a byte: the top two bits dropped, the low two
   clear, at 0, 63, 64, 127, 128 and 255 and signed; and as the offset of
   4-byte structures in program memory and RAM, every element read. */
struct q {
    unsigned int a;
    int b;
};
static const struct q ct[8] = {{100, 1250}, {200, 850}, {350, 560}, {500, -380},
                               {650, 240}, {800, -110}, {900, 20}, {1000, -150}};
struct q rt[8];
volatile unsigned char xs[6] = {0, 63, 64, 127, 128, 255};
volatile signed char sx = -33;
volatile unsigned int r0, r1, r2, r3, r4;

void main(void)
{
    unsigned char k, i;
    unsigned int h = 0;
    for (k = 0; k < 6; k++) {
        unsigned char x = xs[k];
        h = h * 7u + (unsigned char)(x * 4);
    }
    r0 = h;
    r1 = (unsigned int)(int)(signed char)(sx * 4);
    h = 0;
    for (i = 0; i < 8; i++) {
        rt[i].a = ct[i].a + i;
        rt[i].b = ct[i].b - i;
    }
    for (i = 8; i-- > 0;)
        h = h * 3u + ct[i].a + (unsigned int)rt[i].b;
    r2 = h;
    i = xs[1] & 7;
    r3 = ct[i].a + (unsigned int)ct[(unsigned char)(i - 1)].b;
    r4 = rt[7].a ^ (unsigned int)rt[0].b;
}
