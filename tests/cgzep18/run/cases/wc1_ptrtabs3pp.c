/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=0x99 r1=0x77 r2=0x44 r3=3 r4=0x98 r5=0x77 r6=0x43 r7=0x55 r8=0x66 r9=1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A table of 3-byte pointers (to constants above 64 KiB) walked with a
   pointer to pointer (*pp++, pp[i] and (*pp)[k]), sized through it, and
   written at a variable index, also read under a condition; a table of
   mixed ones (RAM and constants) written and read at variable indexes. */
const unsigned char k1[4] = {0x11, 0x22, 0x33, 0x44};
const unsigned char k2[4] = {0x55, 0x66, 0x77, 0x88};
const unsigned char *ct[3] = {k1, k2, &k1[2]};
const unsigned char *wt[2];
unsigned char ram[3] = {0x21, 0x32, 0x43};
const unsigned char *mt[2];
volatile unsigned char one = 1;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;

static unsigned char add(const unsigned char **pp, unsigned char n)
{
    unsigned char s = 0;
    while (n--)
        s = (unsigned char)(s + **pp++);
    return s;
}

static unsigned char third(const unsigned char **pp)
{
    return (*pp)[2];
}

static unsigned char pick(const unsigned char **pp, unsigned char c)
{
    return c ? **pp : (*pp)[1];
}

void main(void)
{
    const unsigned char **pp = ct;
    const unsigned char *p;
    r0 = add(ct, 3);
    p = pp[one];
    r1 = p[2];
    wt[one] = &k1[3];
    r2 = *wt[1];
    r3 = (unsigned char)sizeof *pp;
    mt[one] = &ram[1];
    mt[one - 1] = &k2[1];
    r4 = (unsigned char)(*mt[one] + *mt[one - 1]);
    r5 = third(ct + 1);
    mt[0] = ram;
    r6 = mt[0][2];
    r7 = pick(ct + 1, one);
    r8 = pick(ct + 1, one - 1);
    r9 = (one && **ct == 0x11) ? 1 : 2;
}
