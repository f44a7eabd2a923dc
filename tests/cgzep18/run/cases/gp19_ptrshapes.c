/* expect r0=0 r1=0 r2=7 r4=13312 r5=0 r6=1 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Through a pointer held in an auto, a byte shifted left by 8 or more
   and stored back as a byte is 0; a read with an effect still steps its
   pointer. A known value's truth is no low bit of it. */
volatile unsigned int r0, r1, r2, r4, r5, r6;
unsigned int known = 0x100;
unsigned char b0 = 0x12, b1[3] = {5, 7, 9};
signed char sb = -3;
unsigned int w = 0x1234;

unsigned char shiftOut(unsigned char *a)
{
    unsigned char *p = a;
    *p = *p << 8;
    return *p;
}

unsigned char shiftStep(unsigned char *a, unsigned char *out)
{
    unsigned char *p = a;
    *out = *p++ << 9;
    return *p;
}

unsigned char truthOfKnown(void)
{
    _Bool t = known;
    return t;
}

unsigned int wide(unsigned int *a)
{
    unsigned int *p = a;
    *p = *p << 8;
    return *p;
}

signed char shiftSigned(signed char *a)
{
    signed char *p = a;
    *p = *p << 8;
    return *p;
}

void main(void)
{
    r0 = shiftOut(&b0);
    r2 = shiftStep(b1, &b1[2]);
    r1 = b1[2];
    r6 = truthOfKnown();
    r4 = wide(&w);
    r5 = (unsigned char)shiftSigned(&sb);
}
