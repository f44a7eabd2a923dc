/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=0x99 r1=0x77 r2=0x44 r3=3 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* known failing in all: through a pointer to 3-byte const pointers the element is sized 1 byte (compiled), and the software stack has no rule for a double read or for a store at a variable index (712) */
/* A table of 3-byte pointers (to constants above 64 KiB) walked with a
   pointer to pointer (*pp++ and pp[i]), sized through it, and written at
   a variable index. */
const unsigned char k1[4] = {0x11, 0x22, 0x33, 0x44};
const unsigned char k2[4] = {0x55, 0x66, 0x77, 0x88};
const unsigned char *ct[3] = {k1, k2, &k1[2]};
const unsigned char *wt[2];
volatile unsigned char one = 1;
volatile unsigned char r0, r1, r2, r3;

static unsigned char add(const unsigned char **pp, unsigned char n)
{
    unsigned char s = 0;
    while (n--)
        s = (unsigned char)(s + **pp++);
    return s;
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
}
