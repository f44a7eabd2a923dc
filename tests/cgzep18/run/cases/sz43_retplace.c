/* expect r0=1000 r1=123456 r2=789 r3=1023 r4=-1023 r5=-1 r6=500 r7=52 r8=0xFFFE r9=0xC004 r10=0xFF r11=0x8000 r12=1000 r13=0x48D0 r14=0 r15=108 r16=0 r17=33768 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A value kept in an auto up to the return, the parameters still live
   beside it: whole, by its low bytes, beside constant returns, stored
   last just before the return, and a volatile one. The results read at
   once, added to a sibling's, passed on as an argument, and the same
   function's twice in one expression. */
volatile unsigned int r0, r2, r8, r9, r10, r11, r12, r13, r14, r17;
volatile unsigned long r1;
volatile int r3, r4, r5, r6, r7, r15;
volatile char r16;
volatile unsigned long in_big = 1000000UL;
volatile long in_m1 = -1;
volatile unsigned char pad[200];
unsigned int tbl[4] = {0x7fff, 1, 0xff, 0x8000};
const char txt[] = "hello";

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

unsigned long divide(unsigned long n, unsigned int d, unsigned int *rem)
{
    unsigned long q = 0, r = 0;
    signed char i;
    for (i = 31; i >= 0; i--) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= 1UL << i;
        }
    }
    *rem = (unsigned int)r;
    return q;
}

int clamp(long v)
{
    long out = v >> 2;
    if (out > 1023)
        return 1023;
    if (out < -1023)
        return -1023;
    return (int)out;
}

unsigned int collatz(unsigned int x, unsigned char n)
{
    unsigned int y = x;
    unsigned char i;
    for (i = 0; i < n; i++)
        y = (y & 1) ? 3 * y + 1 : y >> 1;
    return y;
}

unsigned int sumto(const unsigned int *p, unsigned char n)
{
    unsigned int s = 0;
    while (n--)
        s += *p++;
    return s;
}

unsigned int vol(unsigned int x)
{
    volatile unsigned int v = x;
    unsigned char i;
    for (i = 0; i < 3; i++)
        v += x;
    return v;
}

const char *find(const char *s, char c)
{
    const char *p = s;
    while (*p && *p != c)
        p++;
    return p;
}

void main(void)
{
    unsigned int rem;
    pad[0] = 1;
    r0 = isqrt(in_big);
    r1 = divide(123456789UL, 1000, &rem);
    r2 = rem;
    r3 = clamp(400000L);
    r4 = clamp(-400000L);
    r5 = clamp(in_m1);
    r6 = clamp(2000);
    r7 = (int)collatz(7, 5);
    r8 = collatz(0xFFFF, 1);
    r9 = collatz(0x8000, 1) + collatz(0x8001, 1);
    r10 = sumto(tbl, 4);
    r11 = sumto(tbl, 2);
    r12 = collatz(isqrt(in_big), 0);
    r13 = vol(0x1234);
    r14 = vol(0x4000);
    r15 = *find(txt, 'l');
    r16 = *find(txt, 'z');
    r17 = isqrt(in_big) - sumto(tbl, 2);
}
