/* expect fr=3 fc=9 gr=6 gc=9 sr=13 sc=31 hr=81 w0=4700 w1=1432778672 */
/* options */
/* options --float=32 --double=32 */
/* options --stack=reentrant */
/* options --stack=reentrant --float=32 --double=32 */
/* options --stack=hybrid */
/* Through 2-byte pointers that reach RAM and const data (the small const
   model): floats read, from a RAM object and from a const one, into a
   variable, as a routine's operand and as a result; structures of 6
   bytes copied into a local; and bytes, words and longs written through
   a pointer that may reach either (here RAM). */
struct big { unsigned char b[6]; };
float rf = 1.5;
const float cf = 2.25;
struct big rbig = {{1, 2, 3, 4, 5, 6}};
const struct big cbig = {{7, 8, 9, 10, 11, 12}};
unsigned char rb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const unsigned char cb[8] = {9, 10, 11, 12, 13, 14, 15, 16};
volatile int fr, fc, gr, gc, hr;
volatile unsigned char sr, sc;
volatile unsigned char one = 1, zero;
volatile unsigned int w0;
volatile unsigned long w1;

float fget(const float *p) { return *p; }
int fscaled(const float *p) { return *p * 4; }
unsigned char bsum(const struct big *p)
{
    struct big l = *p;
    return l.b[0] + l.b[5] * 2;
}

void wr(unsigned char *p, unsigned char v)
{
    *p = v;
    p[one] = v + 1;
    *(unsigned int *)(p + 2) = 0x1234 + v;
    *(unsigned long *)(p + 4) = 0x55667788UL + v;
}

void main(void)
{
    unsigned char *pick = zero ? (unsigned char *)cb : rb;
    fr = fget(&rf) * 2;
    fc = fget(&cf) * 4;
    gr = fscaled(&rf);
    gc = fscaled(&cf);
    sr = bsum(&rbig);
    sc = bsum(&cbig);
    wr(pick, 40);
    hr = rb[0] + rb[1];
    w0 = *(unsigned int *)(rb + 2);
    w1 = *(unsigned long *)(rb + 4);
}
