/* expect r0=12 r1=243 r2=12 r3=243 r4=140 r5=115 r6=128 r7=191 */
/* Range tests written with the upper bound first ("c <= '9' && c >= '0'",
   "c > '9' || c < '0'"), of signed and unsigned bytes and of ints, against
   the values at and just outside each bound and at the ends of the type;
   a negative range too. Bit i of a result is the test of element i. */
volatile signed char sc[8] = {-128, 47, 48, 57, 58, 127, 0, -1};
volatile unsigned char uc[8] = {0, 47, 48, 57, 58, 255, 200, 1};
volatile int wi[8] = {-32768, 999, 1000, 1999, 2000, 32767, -1, 1500};
volatile int r0, r1, r2, r3, r4, r5, r6, r7;

static unsigned char inS(signed char c) { return c <= '9' && c >= '0'; }
static unsigned char outS(signed char c) { return c > '9' || c < '0'; }
static unsigned char inU(unsigned char c) { return c < 58 && c > 47; }
static unsigned char outU(unsigned char c) { return c >= 58 || c <= 47; }
static unsigned char inW(int v) { return v < 2000 && v >= 1000; }
static unsigned char outW(int v) { return v >= 2000 || v < 1000; }
static unsigned char inNeg(signed char c) { return c <= -1 && c >= -100; }
static unsigned char outNeg(int v) { return v > -1 || v < -32767; }

void main(void)
{
    unsigned char i;
    for (i = 0; i < 8; i++) {
        const unsigned int bit = 1u << i;
        if (inS(sc[i]))
            r0 |= bit;
        if (outS(sc[i]))
            r1 |= bit;
        if (inU(uc[i]))
            r2 |= bit;
        if (outU(uc[i]))
            r3 |= bit;
        if (inW(wi[i]))
            r4 |= bit;
        if (outW(wi[i]))
            r5 |= bit;
        if (inNeg(sc[i]))
            r6 |= bit;
        if (outNeg(wi[i]))
            r7 |= bit;
    }
}
