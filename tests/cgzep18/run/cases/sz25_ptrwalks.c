/* expect r0=0x1234 r1=0x100 r2=0x3e3f r3=0 r4=0x101 r5=0xd1ee r6=0xfffa r7=0xfa r8=0x125 r9=0xff01 r10=0 r11=0x203 r12=0xffff r13=0xff r14=0xffff r15=0 s0=0xff05 s1=0xff05 s2=0xff99 s3=0xfe s4=0xc1 s5=0xff3f s6=0xc1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* Pointer walks: *--p = *--q and *++p = *++q through 1-byte pointers (bank
   0) and 2-byte ones (an array across bank boundaries), 16-bit counts of
   0, 256 and 257, and the difference of two bytes read through pointers,
   widened to int, at the edges (0 - 255, 255 - 0, equal). */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
unsigned char small[24];
unsigned char big[600];
volatile unsigned int zero = 0;

void back_copy(unsigned char *d, const unsigned char *s, unsigned int n)
{
    d += n;
    s += n;
    while (n--)
        *--d = *--s;
}

void fwd_copy(unsigned char *d, const unsigned char *s, unsigned int n)
{
    --d;
    --s;
    while (n--)
        *++d = *++s;
}

/* The same on bank 0 only: 1-byte pointers. */
void back_copy1(unsigned char *d, const unsigned char *s, unsigned char n)
{
    d += n;
    s += n;
    while (n--)
        *--d = *--s;
}

void fwd_copy1(unsigned char *d, const unsigned char *s, unsigned char n)
{
    --d;
    --s;
    while (n--)
        *++d = *++s;
}

unsigned int fill(unsigned char *p, unsigned char c, unsigned int n)
{
    unsigned int k = 0;
    while (n--) {
        *p++ = c;
        k++;
    }
    return k;
}

int bdiff(const unsigned char *a, const unsigned char *b)
{
    return *a - *b;
}

int cdiff(const char *a, const char *b)
{
    return (unsigned char)*a - (unsigned char)*b;
}

int first_diff(const unsigned char *p, const unsigned char *q, unsigned int n)
{
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

/* An operand from a call that moves fsr0 itself, either side. */
unsigned char touch(unsigned char k)
{
    small[k] = k;
    return small[k + 1];
}

int mixdiff(const unsigned char *p, unsigned char k)
{
    return *p - touch(k);
}

int mixdiff2(const unsigned char *p, unsigned char k)
{
    return touch(k) - *p;
}

unsigned char ga, gb, gz;
signed char sa, sb;
volatile unsigned char vga = 3, vgb = 0xFE;
volatile signed char vsa = -3, vsb = 100;
volatile unsigned int s0, s1, s2, s3, s4, s5, s6;

void main(void)
{
    unsigned int i;
    for (i = 0; i < 20; i++)
        small[i] = (unsigned char)i;
    back_copy(small + 2, small, 18);          /* overlapping, from the end */
    r0 = (small[2] << 8 | small[19]) + 0x1234 - 0x0011;
    fwd_copy(small, small + 1, 2);            /* 1 2 */
    r1 = small[0] << 8 | small[1];
    for (i = 0; i < 600; i++)
        big[i] = (unsigned char)i;
    back_copy(big + 300, big + 2, 257);       /* across the bank boundaries */
    r2 = big[300 + 60] << 8 | big[300 + 61];  /* 62 63 */
    r3 = fill(big, 0xEE, zero);               /* n = 0: nothing written */
    r3 |= big[0];
    r4 = fill(big + 250, 0xEE, 257);
    r5 = big[250 + 256] | big[250 + 257] << 8; /* 0xEE, then 0x00 kept */
    fwd_copy(big + 1, big + 250, 256);
    r5 += (big[0] + big[257] == 0 + 0xEE) ? 0 : 0x8000;
    small[0] = 0;
    small[1] = 6;
    r6 = bdiff(&small[0], &small[1]);         /* -6 */
    r7 = bdiff(&small[1], &small[0]) + 0xF4;  /* 6 + 0xF4 */
    r8 = bdiff(&small[1], &small[1]) + 5;
    small[2] = 255;
    r9 = bdiff(&small[0], &small[2]);         /* -255 */
    r10 = cdiff("", "");
    r11 = cdiff("\xff", "\xfc") + 0x200;      /* 3 */
    r12 = cdiff("", "a") + 0x60;              /* -0x61 + 0x60 */
    r13 = cdiff("\xff", "");
    big[298] = 1;
    big[299] = 3;
    big[300] = 2;
    big[301] = 4;
    r14 = first_diff(big + 298, big + 300, 2) + 0; /* 1 - 2 */
    r15 = first_diff(big, big, 0) + first_diff(big, big, 300);
    ga = vga;
    gb = vgb;
    gz = vga - 3;
    sa = vsa;
    sb = vsb;
    r3 += ga - gb + 0xFB;                      /* 3 - 254 + 251 */
    s0 = ga - gb;
    s1 = -gb + ga + (gz - gz);
    s2 = sa - sb;
    s3 = gb - gz;
    small[5] = 200;
    small[8] = 7;
    s4 = mixdiff(&small[5], 7);               /* 200 - 7 */
    s5 = mixdiff2(&small[5], 7);              /* 7 - 200 */
    s6 = mixdiff2(&small[8], 4);              /* 200 - 7 */
    for (i = 0; i < 24; i++)
        small[i] = (unsigned char)(i + 0x40);
    back_copy1(small + 1, small, 23);
    fwd_copy1(small + 10, small + 12, 0);
    fwd_copy1(small, small + 3, 4);
    r8 += small[0] + small[3] + small[4] + small[23];                      /* 3 - 254 + 251 */
}
