/* options --stack=compiled */
/* options --stack=hybrid */
/* options --stack=reentrant */
/* Loops that read two byte blocks through pointers at each step, where
   each pointer can keep an FSR over the loop: compares that stop at the
   first difference (none, at the first and at the last byte, 0 against
   0xFF and 0x7F against 0x80 either way, no bytes at all), sums of the
   byte pairs with carries across the bytes of the sum, for blocks in the
   access bank (one-byte pointers) and in banks past it (two-byte ones,
   across a bank boundary); called straight from main and through a
   function that returns, after which a copy through both FSRs runs. */
/* expect r0=0 r1=-1 r2=255 r3=-255 r4=1 r5=0 r6=0 r7=-213 r8=0 r9=-255 r10=-128 r11=128 r12=2036 r13=0 r14=-508 r15=128 r16=127 r17=255 */
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
unsigned char a[8], b[8];
unsigned char big[300], other[300];
volatile unsigned char vn;

int cmp_near(const unsigned char *x, const unsigned char *y, unsigned char n)
{
    const unsigned char *p = x, *q = y;
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

int cmp_far(const unsigned char *x, const unsigned char *y, unsigned int n)
{
    const unsigned char *p = x, *q = y;
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

unsigned int sum_pairs(const unsigned char *x, const signed char *y, unsigned char n)
{
    const unsigned char *p = x;
    const signed char *q = y;
    unsigned int s = 0;
    while (n--)
        s += *p++ + *q++;
    return s;
}

/* a caller that returns: it reads nothing of the FSRs after */
int cmp_twice(const unsigned char *x, const unsigned char *y, unsigned char n)
{
    return cmp_near(x, y, n) - cmp_near(y, x, n);
}

void copy(unsigned char *d, const unsigned char *s, unsigned char n)
{
    while (n--)
        *d++ = *s++;
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < 8; i++)
        a[i] = b[i] = (unsigned char)(i * 37);
    for (i = 0; i < 300; i++)
        big[i] = other[i] = (unsigned char)i;
    r0 = cmp_near(a, b, 8);                     /* equal */
    a[0] = 0;
    b[0] = 1;
    r1 = cmp_near(a, b, 8);                     /* at the first byte */
    a[0] = b[0] = 0;
    a[7] = 0xFF;
    b[7] = 0;
    r2 = cmp_near(a, b, 8);                     /* at the last: 0xFF - 0 */
    r3 = cmp_near(b, a, 8);                     /* 0 - 0xFF */
    r4 = cmp_near(a, b, vn + 7) + 1;            /* stops short of the difference */
    r5 = cmp_near(a, b, vn);                    /* no bytes */
    r6 = cmp_far(big, other, 300);                /* equal across the bank boundary */
    other[299] = 0;
    other[298] = 0xFF;
    r7 = cmp_far(big, other, 300);                /* at 298: 0x2A - 0xFF */
    r8 = cmp_far(big + 256, other + 256, 42);     /* equal, in the second bank */
    big[256] = 0;
    other[256] = 0xFF;
    r9 = cmp_far(big + 256, other + 256, 2);      /* 0 - 0xFF */
    a[3] = 0x7F;
    b[3] = 0xFF;
    r10 = cmp_near(a, b, 4);                    /* 0x7F - 0xFF */
    a[3] = 0x80;
    b[3] = 0;
    r11 = cmp_near(a, b, 4);                    /* 0x80 - 0 */
    for (i = 0; i < 8; i++) {
        a[i] = 0xFF;
        b[i] = i & 1 ? 0x80 : 0x7F;
    }
    r12 = sum_pairs(a, (const signed char *)b, 8); /* 4 * (255 + 127) + 4 * (255 - 128) */
    for (i = 0; i < 8; i++)
        a[i] = b[i] = 0x55;
    r13 = cmp_twice(a, b, 8);
    a[2] = 1;
    b[2] = 0xFF;
    r14 = cmp_twice(a, b, 8);                   /* (1 - 255) - (255 - 1) */
    b[5] = 0x80;
    copy(a, b, 8);
    r15 = a[5];
    b[6] = 0x7F;
    copy(a + 4, b + 4, 4);
    r16 = a[6];
    r17 = a[2];
}
