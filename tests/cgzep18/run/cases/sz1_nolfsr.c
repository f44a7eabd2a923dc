/* chip 18F452 --errata=lfsr */
/* expect r0=0x6E r1=0x0100 r2=0x80000000 r3=0x2E */
/* With the lfsr work-around elements of arrays inside one bank are
   reached without lfsr: the address is summed into fsr0 instead. */
unsigned char uc[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
int iw[40];
long lw[8];
volatile unsigned char ui;
volatile signed char si;
volatile unsigned char r0, r3;
volatile int r1;
volatile long r2;

void main(void)
{
    ui = 11;
    uc[ui] += 0x62;
    r0 = uc[11];
    ui = 39;
    iw[ui] = 0x00FF;
    iw[ui]++;
    r1 = iw[39];
    si = 7;
    lw[si] = (long)0x80000010;
    lw[si] -= 0x10;
    r2 = lw[7];
    si = 11;
    r3 = (unsigned char)(uc[si] & 0x3F);
}
