/* expect r0=0x22 r1=0x2A r2=0x0A r3=0x0102 r4=0x0102 r5=0xE1 r6=0x3C r7=0x9A r8=0x5E r9=0xAB r10=0x0FC9 r11=0x99 r12=0x2A r13=0x77 */
/* Elements through a 1-byte pointer at an index plus a constant (a[i - 1],
   a[i + 2], 2-byte elements too) and at a negative signed index, and of an
   array across banks (more than 256 bytes) at byte and int indexes and at
   a negative index from a pointer into it, where the sum carries into and
   borrows from the high byte. */
unsigned char buf[16];
int wv[8];
unsigned char big[300];
volatile signed char neg = -3;
volatile unsigned char r12, r13;
volatile unsigned char r0, r1, r2, r5, r6, r7, r8, r9, r11;
volatile int r3, r4, r10;

static unsigned char pick(unsigned char *a, unsigned char i, signed char k)
{
    a[i - 1] = (unsigned char)(a[i + 2] + 0x20);
    return (unsigned char)(a[i - 1] ^ a[k + 6]);
}

static int wpick(int *w, unsigned char i)
{
    w[i - 1] = w[i + 1] + 0x0101;
    return w[i - 1];
}

static void bset(unsigned char i, unsigned char v) { big[i] = v; }
static unsigned char bget(unsigned char i) { return big[i]; }
static void bwadd(int i, unsigned char v) { big[i] += v; }
static unsigned char bwget(int i) { return big[i]; }

void main(void)
{
    unsigned char i, *p;
    int *q;
    int n;

    for (i = 0; i < 16; i++)
        buf[i] = (unsigned char)(i + 5);
    r0 = pick(buf, 3, neg);
    r1 = buf[2];
    p = &buf[8];
    r2 = p[neg];
    for (i = 0; i < 8; i++)
        wv[i] = (int)(i * 0x1111);
    wv[6] = 0x0001;
    r3 = wpick(wv, 5);
    q = &wv[7];
    r4 = q[neg];

    for (n = 0; n < 300; n++)
        big[n] = (unsigned char)n;
    bset(0, 0xE1);
    r5 = bget(0);
    bset(255, 0x3C);
    r6 = bget(255);
    bwadd(256, 0x4D);
    r7 = (unsigned char)(bwget(256) + 0x4D);
    bwadd(299, 0x5E - 299 % 256);
    r8 = bwget(299);
    p = &big[258];
    p[neg] = 0xAB;
    r9 = big[255];
    r10 = (int)(big[250] * 16 + big[297]);
    r11 = (unsigned char)(bget(200) - 0x2F);
    p = &big[45];
    r12 = p[neg];
    p[neg] = 0x77;
    r13 = bget(42);
}
