/* expect sumd=64032 sumc=36320 m1=2 m2=128 m3=1 t0=1 t1=128 v0=-1 v3=-301 k0=240 k5=245 c1=106 c2=97 l2=-140000 */
/* Bit masks 1 << (n & 7) of direct and computed bytes at every position,
   high bits set and signed; byte-indexed element addresses passed as
   pointers; a const pointer set inside a string. */
static const char text[] = "abcdefghij";
volatile unsigned char k = 3, hi = 0xF9;
volatile signed char neg = -1;
unsigned char map[8];
int vals[4];
long lv[3];
unsigned char marks[6];
volatile unsigned int sumd, sumc;
volatile unsigned char m1, m2, m3, c1, c2, t0, t1, k0, k5;
volatile int v0, v3;
volatile long l2;

static void put(int *out, int v)
{
    *out = v;
}

static void putl(long *out, long v)
{
    *out = v;
}

static void mark(unsigned char *at, unsigned char v)
{
    *at = v;
}

static void setbit(unsigned char n)
{
    map[n >> 3] |= (unsigned char)(1 << (n & 7));
}

void main(void)
{
    unsigned char i, j;
    const char *p;
    unsigned int a = 0, b = 0;
    i = 0;
    do {
        a = a * 3 + (unsigned char)(1 << (i & 7));
        b = b * 5 + (unsigned char)(1 << ((i + k) & 7));
        i++;
    } while (i != 0);
    sumd = a;
    sumc = b;
    j = hi;
    m1 = (unsigned char)(1 << (j & 7));
    m2 = (unsigned char)(1 << (neg & 7));
    j = 0;
    m3 = (unsigned char)(1 << (j & 7));
    for (i = 0; i < 64; i += 9)
        setbit(i);
    t0 = map[0];
    t1 = map[7];
    for (j = 0; j < 4; j++)
        put(&vals[j], (int)j * -100 - 1);
    for (j = 0; j < 3; j++)
        putl(&lv[j], (long)j * -70000L);
    for (j = 0; j < 6; j++)
        mark(&marks[j], (unsigned char)(j + 0xF0));
    v0 = vals[0];
    l2 = lv[2];
    v3 = vals[3];
    k0 = marks[0];
    k5 = marks[5];
    p = text + 9;
    c1 = *p;
    p = text + 0;
    c2 = *p;
}
