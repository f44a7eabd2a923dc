/* options --stack=compiled */
/* options --stack=hybrid */
/* options --stack=reentrant */
/* A test of equality, then the difference of the same two bytes: bytes
   through pointers (access bank and bank 2), plain and volatile globals,
   both signednesses, the difference as a byte and as an int, the equal
   way jumping out (!=) or on (==); 0 against 0xFF, 0x7F against 0x80
   either way, equal bytes, and compares of no bytes at all. */
/* expect r0=0 r1=-255 r2=255 r3=-1 r4=1 r5=0 r6=-3 r7=0 r8=1 r9=255 r10=100 r11=-128 r12=0 r13=-255 r14=127 r15=1 r16=2 r17=0 */
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
unsigned char a[6], b[6];
unsigned char far1[300], far2[300];
unsigned char g, h;
signed char sg, sh;
volatile unsigned char vg, vh;

int cmp_bytes(const unsigned char *p, const unsigned char *q, unsigned char n)
{
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

int cmp_signed(const signed char *p, const signed char *q, unsigned char n)
{
    while (n--) {
        if (*p == *q) {
            p++;
            q++;
            continue;
        }
        return *p - *q;
    }
    return 0;
}

unsigned char diff_byte(void)
{
    if (g != h)
        return (unsigned char)(g - h);
    return 100;
}

int diff_signed(void)
{
    if (sg == sh)
        return 100;
    return sg - sh;
}

int diff_volatile(void)
{
    if (vg != vh)
        return vg - vh;
    return 0;
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < 6; i++)
        a[i] = b[i] = (unsigned char)(i * 40);
    r0 = cmp_bytes(a, b, 6);
    a[0] = 0;
    b[0] = 0xFF;
    r1 = cmp_bytes(a, b, 6);
    r2 = cmp_bytes(b, a, 1);
    a[0] = b[0];
    a[5] = 0x7F;
    b[5] = 0x80;
    r3 = cmp_bytes(a, b, 6);
    r4 = cmp_bytes(b, a, 6);
    r5 = cmp_bytes(a, b, 0);
    for (i = 0; i < 300; i++)
        far1[i] = far2[i] = (unsigned char)i;
    far2[299] = 46;
    r6 = cmp_signed((const signed char *)far1 + 290, (const signed char *)far2 + 290, 10);
    r7 = cmp_signed((const signed char *)far1, (const signed char *)far2, 0);
    g = 0;
    h = 0xFF;
    r8 = diff_byte();
    g = 0xFF;
    h = 0;
    r9 = diff_byte();
    h = 0xFF;
    r10 = diff_byte();
    sg = -128;
    sh = 0;
    r11 = diff_signed();
    sh = -128;
    r12 = diff_signed() - 100;
    vg = 0;
    vh = 0xFF;
    r13 = diff_volatile();
    vg = 0x7F;
    vh = 0;
    r14 = diff_volatile();
    far1[0] = 0x7F;
    far2[0] = 0x80;
    r15 = cmp_signed((const signed char *)far2, (const signed char *)far1, 1) > 0 ? -1 : 1;
    r16 = cmp_signed((const signed char *)far1, (const signed char *)far2, 1) > 0 ? 2 : -2;
    vg = vh = 9;
    r17 = diff_volatile();
}
