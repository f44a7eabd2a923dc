/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=4 r1=5 r2=255 r3=0 r4=2 r5=3 r6=0xFFFF r7=2 r8=2 r9=3 r10=-1 r11=1 r12=1 r13=0
   r14=9 r15=4 r16=1 r17=11 r18=0x0203 r19=1 r29=305 r30=601 r31=293 r20=0x1235 r21=0xFFFF r22=2 r23=0x10000 r24=2
   r25=0xFFFFFF r26=5 r27=2 r28=0
   r32=8 r33=1 r34=0x1233 r35=0x00010000 r36=6 */
/* Compound assignments used as values: loop counters stepped in the
   condition, the updated value compared, used as an index, copied, widened
   and computed with; every size, signed and unsigned. */
volatile unsigned char r0, r1, r2, r3, r4, r5, r7, r8, r9, r11, r12, r13, r14, r15, r16, r17, r19,
    r22, r24, r26, r27, r28;
volatile unsigned int r6, r18, r20, r21, r29, r30, r31;
volatile unsigned int k300 = 300;
volatile signed char r10;
volatile unsigned long r23;
volatile unsigned short long r25;
volatile unsigned char r32, r33, r36, vb = 5;
volatile unsigned int r34, vw = 0x1234;
volatile unsigned long r35, vl = 0xFFFF;

volatile unsigned char five = 5, zero = 0, three = 3, mask = 0x0F, one = 1;
volatile unsigned int wthree = 3, wbig = 0x1234;
volatile unsigned long lthree = 3, lbig = 0xFFFF;
volatile signed char sthree = 3;
volatile int sminus2 = -2;
volatile unsigned short long tzero = 0;
const unsigned char table[6] = {10, 20, 9, 40, 50, 60};
unsigned char ram[6] = {1, 2, 3, 4, 5, 6};
volatile unsigned char count = 3;

void main(void)
{
    unsigned char n, c, x, y;
    unsigned int m;
    unsigned long l;
    signed char s;
    int si;
    unsigned short long t;

    n = five; c = 0;
    while (--n != 0)
        c++;
    r0 = c;
    n = five; c = 0;
    while (n--)
        c++;
    r1 = c;
    r2 = n;
    n = zero; c = 0;
    while (n--)
        c++;
    r3 = c;
    m = wthree; c = 0;
    while (--m)
        c++;
    r4 = c;
    m = wthree; c = 0;
    while (m--)
        c++;
    r5 = c;
    r6 = m;
    l = lthree; c = 0;
    while (--l != 0)
        c++;
    r7 = c;
    s = sthree; c = 0;
    while (--s)
        c++;
    r8 = c;
    s = sthree; c = 0;
    while (s--)
        c++;
    r9 = c;
    r10 = s;
    si = sminus2; c = 0;
    while (++si)
        c++;
    r11 = c;
    /* compared with a table element, a variable and a constant */
    n = five;
    r12 = 0;
    if ((n += 4) >= table[2])
        r12 = 1;
    x = five; y = three;
    r13 = 0;
    if ((x ^= y) == mask)
        r13 = 1;
    r14 = n;
    c = 0;
    if ((y += 1) == 4)
        c = y;
    r15 = c;
    /* as an index and copied */
    n = three;
    c = ram[++n];
    r16 = c + table[--n] - 44;
    x = (y += 7);
    r17 = x;
    m = 3;
    r18 = (m |= 0x200);
    /* computed with, in temporaries */
    n = three;
    c = three;
    m = k300;
    r29 = (n += 2) + 300;
    r30 = (m += 1) + k300;
    r31 = (m -= 2) - (n += 1);
    r19 = (n -= 1) & c;
    m = wbig;
    r20 = (m += 1) + 0;
    m = 0;
    r21 = (m -= 1);
    l = lbig;
    r22 = 0;
    if ((l += 1) == 0x10000)
        r22 = 2;
    r23 = l;
    /* a volatile stepped and tested: its flags only */
    c = 0;
    while (--count)
        c++;
    r24 = c;
    t = tzero;
    r25 = (t -= 1);
    c = 0;
    t = 5;
    while (t--)
        c++;
    r26 = c;
    n = one;
    r27 = 0;
    if (!(n -= 1))
        r27 = 2;
    r28 = n;
    /* volatile: read once, stored, the value from a temporary */
    r32 = (vb += 3);
    r33 = 0;
    if ((vw -= 1) == 0x1233)
        r33 = 1;
    r34 = vw;
    r35 = (vl += 1);
    c = 0;
    while ((vb -= 1) != 1)
        c++;
    r36 = c;
}
