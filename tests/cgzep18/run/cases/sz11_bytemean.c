/* expect m0=150 m1=255 m2=0 m3=128 m4=255 m5=1 m6=127 s0=-4 s1=100 */
/* The mean of two unsigned bytes kept to a byte, (a + b) / 2 and
   (a + b) >> 1: sums with and without a carry out of the byte, one
   operand updated in the expression; signed bytes take the wide form. */
volatile unsigned char m0, m1, m2, m3, m4, m5, m6;
volatile signed char s0, s1;
unsigned char r, g = 3;
signed char sr;

static void mean(unsigned char a, unsigned char b) { r = (unsigned char)((a + b) / 2); }
static void shmean(unsigned char a, unsigned char b) { r = (unsigned char)((a + b) >> 1); }
static void upmean(unsigned char a, unsigned char b) { r = (unsigned char)((++a + b) >> 1); }
static void smean(signed char a, signed char b) { sr = (signed char)((a + b) / 2); }

void main(void)
{
    mean(200, 100);
    m0 = r;
    mean(255, 255);
    m1 = r;
    shmean(0, 1);
    m2 = r;
    shmean(255, 1);
    m3 = r;
    upmean(254, 255);
    m4 = r;
    upmean(255, 3);
    m5 = r;
    g += 250;
    mean(g, 2);
    m6 = r;
    smean(-3, -6);
    s0 = sr;
    smean(100, 101);
    s1 = sr;
}
