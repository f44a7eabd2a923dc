/* expect r0=3855 r1=1375 r2=-4171 r3=8983 r4=59 r5=63 r6=6668 r7=28282 r8=-4 r9=-12 r10=-494 r11=1171 r12=-30293 r13=-28921 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Elements at a difference of byte indexes (a[j - g], also below zero
   through a pointer into the middle), a[i - 1] next to a[i] up to the last
   element of arrays of 127 and 128 ints (254 and 256 bytes), a swap pass
   that loads the neighbours in turn, and k*x - k*y at the edges of int,
   of bytes and of long. */
int small[12] = {512, 3, -40, 1023, 77, 0, 250, -1, 900, 12, 600, 5};
int big127[127];
int big128[128];
volatile unsigned char v127 = 127, v128 = 128, vg = 3, vz = 0;
volatile int x1 = 32767, y1 = -32768, x2 = -1, y2 = 1;
volatile unsigned char ub1 = 3, ub2 = 250;
volatile long la = 100000, lb = -5;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;

static int gapsum(int *a, unsigned char n, unsigned char g)
{
    unsigned char j;
    int s = 0;
    for (j = g; j < n; j++)
        s += a[j - g] * (int)(j & 3) - a[j];
    return s;
}

static unsigned int pass127(void)
{
    unsigned char i;
    int t;
    unsigned int swaps = 0;
    for (i = 1; i < 127; i++)
        if (big127[i - 1] > big127[i]) {
            t = big127[i - 1];
            big127[i - 1] = big127[i];
            big127[i] = t;
            swaps++;
        }
    return swaps;
}

static unsigned int pass12(void)
{
    unsigned char i;
    int t;
    unsigned int swaps = 0;
    for (i = 1; i < 12; i++)
        if (small[i - 1] > small[i]) {
            t = small[i - 1];
            small[i - 1] = small[i];
            small[i] = t;
            swaps = swaps * 16u + i;
        }
    return swaps;
}

/* big128[n - 1] at n = 128: 2 * n - 2 is 254, no rotation of n * 2 */
static unsigned int pass128(unsigned char n)
{
    unsigned char i;
    int t;
    unsigned int swaps = 0;
    for (i = 1; i < n; i++)
        if (big128[i - 1] > big128[i]) {
            t = big128[i - 1];
            big128[i - 1] = big128[i];
            big128[i] = t;
            swaps++;
        }
    return swaps + (unsigned int)big128[n - 1];
}

static unsigned int check(const int *a, unsigned char n)
{
    unsigned char i;
    unsigned int h = 0;
    for (i = 0; i < n; i++)
        h = (unsigned int)(h * 31u + (unsigned int)a[i]);
    return h;
}

void main(void)
{
    unsigned char i, j, g;
    int *mid = &small[6];
    int s = 0;
    for (i = 0; i < 127; i++)
        big127[i] = (int)((i * 37u) ^ 0x55u) - 200;
    for (i = 0; i < 128; i++)
        big128[i] = (int)((i * 53u) ^ 0xA5u) - 300;
    g = vg;
    r0 = gapsum(small, 12, g);
    r1 = gapsum(small, 12, vz);
    for (j = 0; j < 6; j++)
        s = s * 3 + mid[j - g];
    r2 = s;
    r3 = big127[v127 - 1] + big127[v127 - 2];
    r4 = big128[v128 - 1] - big128[v128 - 2];
    r5 = (int)pass127();
    r6 = (int)pass128(v128);
    r7 = (int)(check(big127, 127) ^ check(big128, 128));
    r12 = (int)pass12();
    r13 = (int)check(small, 12);
    r8 = 4 * x1 - 4 * y1;
    r9 = 6 * x2 - 6 * y2;
    r10 = 2 * ub1 - 2 * ub2;
    r11 = (int)((3 * la - 3 * lb) >> 8);
}
