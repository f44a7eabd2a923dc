/* expect r0=0x0C r1=0x6E r2=0x1234 r3=0x0100 r4=0x11223344 r5=0x7FFFFFFF r6=0xFF r7=0x2E r8=0x7F r9=0x0101 r10=0xFFFE r11=0x80000000 r12=0xC0 r13=0xA5 r14=0x5A r15=0x3344 r16=0xC3 r17=0x2E r18=0x5AAA r19=0x9D r20=0x77 r21=0x5A r22=0x3355 r23=0x7F r24=0x96 */
/* Elements of arrays that lie inside one bank, at unsigned and signed byte
   and int indexes, 1-, 2- and 4-byte elements: read, written and updated in
   place, the first and the last element, a local array and a structure's
   member array; a negative index through a pointer into an array must
   still reach below the pointer. */
unsigned char uc[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
int iw[40];
long lw[8];
struct rec { unsigned char tag; int val[5]; } rs;
volatile unsigned char ui;
volatile signed char si;
volatile int ii;
volatile signed char neg = -2;
volatile int ineg = -3;
volatile unsigned char r21, r23, r24;
volatile int r22;
volatile unsigned char r0, r1, r6, r7, r8, r12, r13, r14, r16, r17, r19, r20;
volatile int r2, r3, r9, r10, r15, r18;
volatile long r4, r5, r11;

static unsigned char sumLocal(unsigned char n)
{
    unsigned char buf[16], k, s = 0;
    for (k = 0; k < 16; k++)
        buf[k] = (unsigned char)(k * 3);
    for (k = 0; k < n; k++)
        s = (unsigned char)(s + buf[k]);
    buf[n] ^= 0xFF;
    return (unsigned char)(s ^ buf[n]);
}

void main(void)
{
    unsigned char *p;
    int *q;

    ui = 11;
    r0 = uc[ui];
    uc[ui] += 0x62;
    r1 = uc[11];
    ui = 0;
    uc[ui] = 0xFF;
    r6 = uc[0];

    ii = 39;
    iw[ii] = 0x1234;
    r2 = iw[39];
    ui = 39;
    iw[ui] = 0x00FF;
    iw[ui]++;
    r3 = iw[39];
    si = 0;
    iw[si] = 0x0100;
    iw[si] |= 1;
    r9 = iw[0];
    ii = 0;
    iw[ii] -= 0x0103;
    r10 = iw[0];

    ui = 7;
    lw[ui] = 0x11223344;
    r4 = lw[7];
    si = 7;
    lw[si] = 0x7FFFFFFE;
    lw[si] += 1;
    r5 = lw[7];
    ii = 7;
    lw[ii] = (long)0x80000010;
    lw[ii] -= 0x10;
    r11 = lw[7];

    si = 11;
    r7 = (unsigned char)(uc[si] & 0x3F);
    si = 3;
    uc[si] = 0x7F;
    r8 = uc[3];

    r12 = sumLocal(6);

    ui = 4;
    rs.val[ui] = 0x00A5;
    r13 = (unsigned char)rs.val[4];
    si = 1;
    rs.val[si] = 0x5A;
    rs.val[si] <<= 8;
    r18 = (int)(rs.val[1] | 0xAA);

    uc[3] = 0x5A;
    uc[1] = 0xC3;
    p = &uc[5];
    r14 = p[neg];
    p = &uc[3];
    r16 = p[neg];
    iw[2] = 0x3344;
    q = &iw[5];
    r15 = q[ineg];
    q[ineg] += 0x11;
    r17 = (unsigned char)(iw[2] - 0x3327);

    ui = 2;
    uc[ui] = 0x9D;
    r19 = uc[(unsigned char)(ui * 3 - 4)];
    si = 5;
    uc[(signed char)(si - 2)] = 0x77;
    r20 = uc[3];

    uc[3] = 0x5A;
    r21 = uc[neg + 5];
    r22 = iw[ineg + 5];
    lw[1] = 0x7F;
    r23 = (unsigned char)lw[neg + 3];
    uc[neg + 12] = 0x96;
    r24 = uc[10];
}
