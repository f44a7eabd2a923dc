/* expect g0=30 g1=10 g2=1 p0=250 p1=-3 d0=0x11 d1=0x22 d2=0x33 c0=0x48 c1=0x4F s0=0x1234 s1=-2 r0=3 r1=0x64 r2=2 */
/* Const tables at computed offsets: a byte table indexed by a signed
   char, a pointer set to &table[i] and read through, copies *dp = *sp
   from RAM and from const data; a ring buffer written and read through
   a structure pointer with volatile members. */
const unsigned char gaps[4] = { 1, 4, 10, 30 };
struct point {
    int adc;
    int tenths;
};
const struct point curve[4] = { { 0, -3 }, { 100, 250 }, { 200, 500 }, { 300, 900 } };
unsigned char src[3] = { 0x11, 0x22, 0x33 };
unsigned char dst[3];
const char hello[] = "HOLA";
unsigned char cdst[2];
int wsrc[2] = { 0x1234, -2 };
int wdst[2];

struct ring {
    unsigned char data[4];
    volatile unsigned char head;
    volatile unsigned char tail;
};
struct ring rx;

volatile unsigned char g0, g1, g2, d0, d1, d2, c0, c1, r0, r1, r2;
volatile int p0, p1, s0, s1;
volatile signed char start = 3;

volatile unsigned char gapOut;
void gapAt(signed char g)
{
    gapOut = gaps[g];
}

int tenthsNear(unsigned char i)
{
    const struct point *lo, *hi;
    lo = &curve[i - 1];
    hi = &curve[i];
    p1 = lo->tenths;
    return hi->tenths;
}

void copyBytes(unsigned char *dp, const unsigned char *sp, unsigned char n)
{
    for (; n != 0; n--)
        *dp++ = *sp++;
}

void copyRom(unsigned char *dp, const char *sp, unsigned char n)
{
    for (; n != 0; n--) {
        *dp = *sp;
        dp++;
        sp++;
    }
}

void copyWords(int *dp, int *sp, unsigned char n)
{
    unsigned char i;
    for (i = 0; i < n; i++)
        dp[i] = sp[i];
}

void put(struct ring *r, unsigned char b)
{
    r->data[r->head] = b;
    r->head = (unsigned char)((r->head + 1) & 3);
}

unsigned char get(struct ring *r)
{
    unsigned char b = r->data[r->tail];
    r->tail = (unsigned char)((r->tail + 1) & 3);
    return b;
}

void main(void)
{
    signed char g = start;
    gapAt(g);
    g0 = gapOut;
    g = g - 1;
    gapAt(g);
    g = start;
    g1 = gapOut;
    g2 = gaps[g - 3];
    p0 = tenthsNear(1);
    copyBytes(dst, src, 3);
    d0 = dst[0];
    d1 = dst[1];
    d2 = dst[2];
    copyRom(cdst, hello + 1, 2);
    c0 = hello[0];
    c1 = cdst[0];
    copyWords(wdst, wsrc, 2);
    s0 = wdst[0];
    s1 = wdst[1];
    put(&rx, 100);
    put(&rx, 2);
    put(&rx, 3);
    r1 = get(&rx);
    r2 = get(&rx);
    r0 = rx.head;
}
