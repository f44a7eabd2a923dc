/* expect r0=-108 r1=-36 r2=4 r3=-1715150 r4=-26 r5=-1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Ints, signed bytes and unsigned ints widened to 32 bits and shifted
   right by their own width or more: the sign, or nothing, is left (in a
   reentrant function a sum of such a shift had no rule); a shift by one
   less than the width beside them. */
volatile int xs[5] = {-32768, -1, 0, 1, 32767};
volatile signed char cs[4] = {-128, -1, 0, 127};
volatile unsigned int us[3] = {0, 1, 0xFFFF};
volatile long r0, r1, r2, r3;
volatile int r4, r5;
int g2 = 7;

void run(void)
{
    unsigned char i;
    long a = 0, c = 0, d = 0, f = 0;
    int e = 0;
    for (i = 0; i < 5; i++) {
        int x = xs[i];
        a = a * 3 + ((long)x >> 18);
        e = e * 2 + (int)((long)x >> 16);
        f = f * 7 + ((long)x >> 15);
        g2 = (int)((long)g2 + ((long)x >> 18));
        g2 += (int)((long)x >> 17) * 3;
    }
    for (i = 0; i < 4; i++) {
        signed char s = cs[i];
        c = c * 3 + ((long)s >> 9);
        e += (int)((long)s >> 8);
        f = f * 5 + ((int)s >> 7);
    }
    for (i = 0; i < 3; i++) {
        unsigned int u = us[i];
        d = d * 3 + ((long)u >> 16) + ((long)u >> 17) + (u & 1);
        e += (int)((long)u >> 20);
    }
    r0 = a;
    r1 = c;
    r2 = d;
    r3 = f;
    r4 = e;
    r5 = g2;
}

void main(void)
{
    run();
}
