/* expect w0=-40 w5=1023 b0=1 b1=200 l1=300000 l3=-70000 t0=700 t1=-9 t2=0x55 q0=0x66 q1=33 v0=-9 v1=1 v2=2 x0=41 x1=40 x2=-5 x3=-6 */
/* Pointers of 2 bytes: the arrays fill more than one bank, so a pointer
   that reaches them all holds a full address; elements at computed
   offsets through it, with int and long elements, and const data
   through const pointer parameters at variable indexes. */
unsigned char pad1[200];
int words[6] = { 512, 3, -40, 1023, 77, 0 };
int sw1[3];
unsigned char pad2[200];
unsigned char bytes[4] = { 200, 1, 50, 7 };
long longs[4] = { 12, -70000L, 300000L, 5 };
unsigned char pad3[200];
int wbig[100];
int sw2[3];
long lbig[50];
const int ctab[5] = { 100, -9, 700, 4, 8 };
const unsigned char cbytes[4] = { 0x11, 0x33, 0x55, 0x77 };
volatile int w0, w5, t0, t1;
volatile unsigned char b0, b1, t2, q0, q1;
volatile long l1, l3, v1;
volatile int v0, x0, x1, x2, x3;
volatile unsigned char v2;
volatile unsigned char seven = 7;

void touch(unsigned char *p, unsigned char n)
{
    unsigned char i;
    for (i = 0; i < n; i++)
        p[i] = i;
}

void sortWords(int *a, unsigned char n)
{
    unsigned char i, swapped;
    int t;
    do {
        swapped = 0;
        for (i = 1; i < n; i++)
            if (a[i - 1] > a[i]) {
                t = a[i - 1];
                a[i - 1] = a[i];
                a[i] = t;
                swapped = 1;
            }
    } while (swapped);
}

void swapEnds(unsigned char *a, unsigned char n)
{
    unsigned char t = a[0];
    a[0] = a[n - 1];
    a[n - 1] = t;
}

void swapLongs(long *a, unsigned char i)
{
    long t;
    if (a[i] < a[i + 1]) {
        t = a[i];
        a[i] = a[i + 1];
        a[i + 1] = t;
    }
}

int pick(const int *t, unsigned char i)
{
    return t[i + 1];
}

unsigned char pickByte(const unsigned char *t, signed char i)
{
    return t[i];
}

void setPair(int *p, unsigned char i, int v)
{
    p[i] = v;
    p[i - 1] = v + 1;
}

void main(void)
{
    setPair(sw1, 2, 40);
    setPair(sw2, 1, -6);
    x0 = sw1[1];
    x1 = sw1[2];
    x2 = sw2[0];
    x3 = sw2[1];
    touch(pad1, 200);
    touch(pad2, 3);
    touch(pad3, 3);
    wbig[98] = 9;
    wbig[99] = -9;
    sortWords(wbig + 98, 2);
    sortWords(words, 6);
    w0 = words[0];
    w5 = words[5];
    swapEnds(pad2, 3);
    swapEnds(bytes, 2);
    b0 = bytes[0];
    b1 = bytes[1];
    lbig[40] = 1;
    swapLongs(lbig, 39);
    swapLongs(longs, 1);
    swapLongs(longs, 0);
    l1 = longs[0];
    l3 = longs[2];
    t0 = pick(ctab, 1);
    t1 = pick(ctab, 0);
    t2 = pickByte(cbytes, 2);
    q0 = pad1[seven] + 0x5F;
    q1 = pad1[seven + 26];
    v0 = wbig[98];
    v1 = lbig[39];
    v2 = pad2[0];
}
