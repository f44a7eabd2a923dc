/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=0x33 r1=0x55 r2=9 r3=3 r4=0x66 r5=0x5A r6=0x44 r8=3 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A table of 3-byte pointers (to constants above 64 KiB): read at constant
   and variable indexes, written without touching its neighbour, sized
   with sizeof and by a difference of element addresses. */
const unsigned char k1[4] = {0x11, 0x22, 0x33, 0x44};
const unsigned char k2[4] = {0x55, 0x66, 0x77, 0x88};
const unsigned char *ct[3] = {k1, k2, &k1[2]};
const unsigned char *wt[2];
volatile unsigned char guard = 0x5A;
volatile unsigned char one = 1;
volatile unsigned char r0, r1, r3, r4, r5, r6, r8;
volatile int r2;

void main(void)
{
    const unsigned char *p;
    r0 = *ct[2];
    p = ct[one];
    r1 = p[0];
    r2 = sizeof ct;
    r3 = (unsigned char)(sizeof ct[0]);
    wt[0] = k2;
    wt[1] = &k1[3];
    p = wt[0];
    r4 = p[1];
    r5 = guard;
    p = wt[one];
    r6 = *p;
    r8 = (unsigned char)(&ct[3] - &ct[0]);
}
