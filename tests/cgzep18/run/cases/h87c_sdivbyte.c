/* expect h2=25319 h4=31913 h8=42831 h16=26783 h128=38949 n=68 */
/* routines ___lbdiv */
/* A signed char divided by 2 to 128, and its remainder, after its
   promotion to int: in line, the byte widened first, over -128 to 127.
   An unsigned char division still calls its routine; no signed routine is
   linked. */
const signed char vals[] = { -128, -127, -65, -64, -63, -33, -32, -31, -17, -16, -15, -9, -8, -7,
                             -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32,
                             33, 63, 64, 65, 126, 127 };
#define N (sizeof vals / sizeof vals[0])
volatile unsigned int h2, h4, h8, h16, h128;
volatile int n;
volatile unsigned char ub = 200, ud = 7, uq;

unsigned int mix(unsigned int h, int v)
{
    return (h << 3) + h + (unsigned int)v;
}

void main(void)
{
    unsigned char i;
    signed char c, q, r;
    int w;
    for (i = 0; i < N; i++) {
        c = vals[i];
        q = c / 2;
        r = c % 2;
        h2 = mix(mix(h2, q), r);
        w = c / 4;
        h4 = mix(mix(h4, w), c % 4);
        q = (signed char)(c / 8 + 1);
        h8 = mix(mix(h8, q), (c % 8) ^ 0x55);
        if (c / 16 < -3)
            n++;
        if (c % 16 == -1)
            n += 16;
        h16 = mix(h16, c / 16);
        h128 = mix(mix(h128, c / 128), c % 128);
    }
    uq = ub / ud;
}
