/* expect r0=0x0C r1=0x5A r2=0x1234 r3=0x33 r4=0x11223344 r5=0x3344 r6=0x77 */
/* Elements of small arrays at byte indices: the offset and the index
   scaling are done in a byte (no multiplication routine is called), signed
   or unsigned as the offset type is; the last element of each array too. */
volatile unsigned char uc[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
volatile int iw[40];
volatile long lw[8];
volatile unsigned char ui, uj;
volatile signed char si;
volatile unsigned char r0, r1, r3, r6;
volatile int r2, r5;
volatile long r4;

void main(void)
{
    ui = 11;
    r0 = uc[ui];
    uc[ui] = 0x5A;
    r1 = uc[11];
    uj = 39;
    iw[uj] = 0x1234;
    r2 = iw[39];
    si = 5;
    iw[si] = 0x33;
    r3 = (unsigned char)iw[5];
    ui = 7;
    lw[ui] = 0x11223344;
    r4 = lw[7];
    iw[0] = 0x3344;
    ui = 0;
    r5 = iw[ui];
    si = 3;
    uc[si] = 0x77;
    r6 = uc[3];
}
