/* expect bad=0 r0=0 r7=1000 r8=65535 w0=32767 w1=65281 j0=1 j1=21845 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A sum or other operation a branch compares with and the statement it
   falls through to computes again: the integer square root (v >= r + bit,
   then v -= r + bit) from 0, 1, squares, the top values; signed words;
   the destination one of the operands; and a label between the two, which
   a jump reaches without the compare. */
volatile unsigned long vals[12] = {0x0UL, 0x1UL, 0x2UL, 0x3UL, 0x4UL, 0xFUL, 0x10UL, 0xF4240UL, 0xFFFFFFFFUL, 0x80000000UL, 0x7FFFFFFFUL, 0x75BCD15UL};
const unsigned int roots[12] = {0, 1, 1, 1, 2, 3, 4, 1000, 65535, 46340, 46340, 11111};
volatile unsigned int pa[5] = {0x7F00u, 0xC000u, 0x64u, 0x0u, 0xFFFFu};
volatile unsigned int pb[5] = {0xFFu, 0xFF00u, 0xC8u, 0x0u, 0xFFFFu};
const unsigned int wwant[10] = {0x7FFFu, 0xFF01u, 0x42F4u, 0x8100u, 0xC8u, 0xFFB8u, 0x1F4u, 0x0u, 0x1F6u, 0xFFFFu};
volatile unsigned int r0, r7, r8, w0, w1, j0, j1;
volatile unsigned char bad;
volatile unsigned char skip;

unsigned int isqrt(unsigned long v)
{
    unsigned long bit = 1UL << 30, r = 0;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return (unsigned int)r;
}

int signedStep(int a, int b)
{
    int t = 500;
    if (t > a + b)
        t = t - (a + b);
    else
        t = a + b;
    return t;
}

unsigned int intoOperand(unsigned int a, unsigned int b)
{
    if (a != (a ^ b))
        a -= a ^ b;
    return a;
}

unsigned int labelBetween(unsigned char s, unsigned int lim)
{
    unsigned int a = 0x1234, b = 0x4321, w = 0;
    if (s)
        goto m;
    if (lim < a + b)
        return 1;
m:
    w = a + b;
    return w;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 12; i++)
        if (isqrt(vals[i]) != roots[i])
            bad++;
    r0 = isqrt(vals[0]);
    r7 = isqrt(vals[7]);
    r8 = isqrt(vals[8]);
    for (i = 0; i < 5; i++) {
        if ((unsigned int)signedStep((int)pa[i], (int)pb[i]) != wwant[2 * i])
            bad++;
        if (intoOperand(pa[i], pb[i]) != wwant[2 * i + 1])
            bad++;
    }
    w0 = (unsigned int)signedStep((int)pa[0], (int)pb[0]);
    w1 = intoOperand(pa[0], pb[0]);
    j0 = labelBetween(skip, 0x5554u);
    skip = 1;
    j1 = labelBetween(skip, 0x5554u);
}
