/* expect r0=0x10 r1=0x33 r2=0x0F r3=0xF0 r4=0x07 r5=0x1235 r6=0x0FFF r7=0x00F0 r8=0x5AA5
   r9=0x21 r10=0x5F r11=0x1C r12=0x55 r13=0xFE r14=0x0103 r15=0x80 r16=0x22 r17=0xFFFF
   r18=0x12345679 r19=0x10 r20=0x7FFFFF r21=0xFFFFFE
   r22=0x1234 r23=0x0123 r24=0xF0123456 r25=0x1ABCDE r26=0xFF92
   r27=0x12345679 r28=0x00FFFFFF */
/* x op= y with x an element or reached through a pointer, and with y a
   const table element or reached through a pointer. */
volatile unsigned char r0, r1, r2, r3, r4, r9, r10, r11, r12, r13, r15, r16;
volatile unsigned int r5, r6, r7, r8, r14, r17;
volatile unsigned long r18, r19;
volatile unsigned short long r20, r21, r25;
volatile unsigned int r22, r23;
volatile int r26;
volatile unsigned long r24, r27, r28;
int swords[2] = {0x1234, -0x0DC0};
volatile unsigned long lk = 0x10;

volatile unsigned char i0 = 0, i1 = 1, i2 = 2, i3 = 3, k = 0x11, bit = 5;
volatile unsigned int wk = 0x0101;
const unsigned char ctab[4] = {0x0F, 0xF0, 0x55, 0x21};
const unsigned int cwtab[2] = {0x0FF0, 0x5AA5};
unsigned char bytes[4] = {0x0F, 0x22, 0xFF, 0x0A};
unsigned int words[3] = {0x1234, 0x0FFF, 0xFFF0};
unsigned long longs[2] = {0x12345678, 0xFF00FF00};
unsigned short long tris[2] = {0x800000, 0xFFFFFF};

void main(void)
{
    unsigned char i, x;
    unsigned int w;
    unsigned char *p;
    unsigned int *q;
    const unsigned char *cp;
    const unsigned int *cq;
    unsigned short long *tp;

    i = i0;
    bytes[i] += 1;                /* 0x10 */
    r0 = bytes[0];
    i = i1;
    bytes[i] |= k;                /* 0x33 */
    r1 = bytes[i];
    i = i2;
    bytes[i] &= ctab[0];          /* 0x0F */
    r2 = bytes[i];
    bytes[i] ^= 0xFF;             /* 0xF0 */
    r3 = bytes[2];
    i = i3;
    p = &bytes[3];
    *p -= i;                      /* 0x0A - 3 = 0x07 */
    r4 = *p;
    i = i0;
    words[i] += 1;                /* 0x1235 */
    r5 = words[0];
    q = &words[1];
    *q &= 0x0FFF;                 /* 0x0FFF */
    r6 = words[1];
    q = &words[2];
    *q ^= cwtab[1] ^ 0xA5A5;      /* 0xFFF0 ^ 0xFF00 = 0x00F0 */
    r7 = *q;
    cq = &cwtab[1];
    w = 0;
    w |= *cq;                     /* 0x5AA5 */
    r8 = w;
    cp = &ctab[3];
    x = 0;
    x ^= *cp;                     /* 0x21 */
    r9 = x;
    x = 0x50;
    x |= ctab[0];                 /* 0x5F */
    r10 = x;
    x -= ctab[3] + 0 + 0x22;      /* 0x5F - 0x43 = 0x1C */
    r11 = x;
    p = &bytes[1];
    x = 0xFF;
    x &= *p;                      /* bytes[1] is 0x33: 0x33 */
    x ^= 0x66;                    /* 0x55 */
    r12 = x;
    *p = 0xFF;
    --*p;                         /* 0xFE */
    r13 = *p;
    q = &words[0];
    w = 0x0102;
    w |= *q & 1;                  /* 0x0103 */
    r14 = w;
    p = &bytes[3];
    *p = 1;
    *p <<= 7;                     /* 0x80 */
    r15 = bytes[3];
    *p = 0x11;
    *p += *p;                     /* 0x22 */
    r16 = *p;
    q = &words[1];
    *q = 0;
    --*q;
    r17 = *q;
    i = i0;
    longs[i] += 1;
    r18 = longs[0];
    i = i1;
    longs[i] &= 0x00FF00FF;
    longs[i] ^= lk;
    r19 = longs[1];
    tp = &tris[0];
    *tp -= 1;
    r20 = tris[0];
    tp = &tris[1];
    *tp += 0xFFFFFF;
    r21 = tris[1];
    /* shifted in place through fsr0 */
    i = i0;
    words[i] = 0x2468;
    words[i] >>= 1;
    r22 = words[0];
    words[i] >>= 4;
    r23 = words[0];
    longs[i] = 0x0F012345;
    longs[i] <<= 4;
    longs[i] += 6;
    r24 = longs[0];
    tp = &tris[1];
    *tp = 0xD5E6F0;
    *tp >>= 3;
    r25 = *tp;
    i = i1;
    swords[i] >>= 5;
    r26 = swords[1];
    /* x op= *p of four bytes */
    {
        unsigned long acc = 1, *lp = &longs[1];
        longs[1] = 0x12345678;
        acc += *lp;
        r27 = acc;
        acc = 0x01000000;
        acc -= *lp - 0x12345677;
        r28 = acc;
    }
}
