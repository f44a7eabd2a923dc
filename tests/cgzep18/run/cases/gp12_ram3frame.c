/* chip 18XV300 --rom=default,-1000-ffff */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=0x0102 r1=0x1234 r2=0x0102 r3=0x1234 r4=0x7777 r5=0x11223344 */
/* On the ZEP18XV300 (3-byte RAM pointers) a global pointer indexed by an
   auto and by a global computed into a word, a negative one among them,
   read and stored; in main of the software stack the indexes are on the
   frame. */
unsigned int wr[3] = {0x1234, 0x5678, 0x0102};
unsigned long lr[2] = {0x55667788, 0x11223344};
unsigned int *wn;
unsigned long *ln;
volatile unsigned char v1 = 1;
volatile int vm = -1;
unsigned char gi;
int gj;
volatile unsigned int r0, r1, r2, r3, r4;
volatile unsigned long r5;

void main(void)
{
    unsigned char i = v1;
    int j = vm;
    wn = wr + 1;
    ln = lr;
    r0 = wn[i];
    r1 = wn[j];
    gi = v1;
    gj = vm;
    r2 = wn[gi];
    r3 = wn[gj];
    wn[i] = 0x7777;
    r4 = wr[2];
    r5 = ln[i];
}
