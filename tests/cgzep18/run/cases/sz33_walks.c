/* expect r0=0x0 r1=0x0 r2=0xff01 r3=0xff r4=0x2b r5=0xffd5 r6=0x0 r7=0x3 r8=0xff9d r9=0xff9f r10=0xff r11=0xffff r12=0x1 r13=0xff r14=0x104 r15=0xffff r16=0x7fff r17=0x2 r18=0x13 r19=0x8001 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Pointer walks whose bytes are read into W before the pointer moves on:
   the first difference of two byte blocks (counts of 0, 1, 256, equal
   blocks, 0 against 255 either way), a string in RAM against strings in
   program memory (empty, a prefix, 0xFF bytes), lengths of strings that
   end at a bank boundary or cross it, and 16-bit differences of
   neighbouring entries of a table in program memory at the edges. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18, r19;
unsigned char small[16];
unsigned char big[600];
volatile unsigned char vz = 0;

int blk_cmp(const unsigned char *p, const unsigned char *q, unsigned int n)
{
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

int str_cmp(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return (unsigned char)*a - (unsigned char)*b;
}

unsigned int str_len(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned int)(p - s);
}

struct entry {
    unsigned int key;
    int value;
};

static const struct entry table[] = {
    { 0, 0x3FFF }, { 0xFFFF, -0x4000 }, { 1, 1 }, { 0x8000, -1 }, { 0x12, 0x7FFE },
};

/* each neighbour's key minus this one's, and its value against the next */
unsigned int step(unsigned char i)
{
    const struct entry *lo = &table[i], *hi = &table[i + 1];
    return hi->key - lo->key;
}

int slope(unsigned char i)
{
    const struct entry *lo = &table[i], *hi = &table[i + 1];
    return lo->value - hi->value;
}

void main(void)
{
    unsigned int i;
    char *s = (char *)small;
    for (i = 0; i < 16; i++)
        small[i] = (unsigned char)(i + 1);
    for (i = 0; i < 600; i++)
        big[i] = (unsigned char)(i | 1);
    r0 = blk_cmp(small, big, vz);                 /* no bytes */
    r1 = blk_cmp(big + 2, big + 2, 256);          /* equal, across banks */
    big[300] = 0;
    big[301] = 255;
    r2 = blk_cmp(big + 300, big + 301, 1);        /* 0 - 255 */
    r3 = blk_cmp(big + 301, big + 300, 1);        /* 255 - 0 */
    big[555] = 0;
    r4 = blk_cmp(big + 46, big + 302, 256);       /* at the 254th byte: 0x2B - 0 */
    r5 = blk_cmp(big + 302, big + 46, 300);       /* 0 - 0x2B */
    s[0] = 0;
    r6 = str_cmp(s, "");                          /* both empty */
    s[0] = 'a';
    s[1] = 'b';
    s[2] = 'd';
    s[3] = 0;
    r7 = str_cmp(s, "aba");                       /* 'd' - 'a' */
    r8 = str_cmp(s, "abdc");                      /* a prefix: 0 - 'c' */
    s[0] = 0;
    r9 = str_cmp(s, "a");                         /* 0 - 'a' */
    s[0] = (char)0xFF;
    s[1] = 0;
    r10 = str_cmp(s, "");                         /* 0xFF - 0 */
    r11 = str_cmp(s, "\xff\x01");                 /* 0 - 1 */
    r12 = str_len("") + str_len(s);               /* 0 + 1 */
    for (i = 0; i < 600; i++)
        big[i] = 'x';
    big[255] = 0;                                 /* ends at the bank's last byte */
    r13 = str_len((char *)big);
    big[255] = 'x';
    big[260] = 0;                                 /* crosses into bank 1 */
    r14 = str_len((char *)big) + str_len((char *)big + 260) * 0x100;
    r15 = step(0);                                /* 0xFFFF - 0 */
    r16 = slope(0);                               /* 0x3FFF - -0x4000 */
    r17 = step(1);                                /* 1 - 0xFFFF */
    r18 = step(3) ^ slope(3);                     /* 0x12 - 0x8000, -1 - 0x7FFE */
    r19 = step(2) + slope(2);                     /* 0x8000 - 1, 1 - -1 */
}
