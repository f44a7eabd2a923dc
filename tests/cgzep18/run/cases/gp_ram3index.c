/* chip 18XV300 --rom=default,-1000-ffff */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect m0=0x5678 m1=0x1234 m2=0x5678 m3=0x11223344 m4=0x7777 m5=0x5678 m6=0x0102 */
/* On the ZEP18XV300 a pointer to RAM is 3 bytes wide: words and longs
   through such a pointer at variable indexes (unsigned char, signed int,
   unsigned int), read and stored. */
unsigned int wr[3] = {0x1234, 0x5678, 0x0102};
unsigned long lr[2] = {0x55667788, 0x11223344};
unsigned int *wn;
unsigned long *ln;
volatile unsigned char v1 = 1, v2 = 2;
volatile unsigned int vu = 1;
volatile int vm = -1;
volatile unsigned int m0, m1, m2, m4, m5, m6;
volatile unsigned long m3;

void main(void)
{
    wn = wr;
    m0 = wn[v1];
    wn = wr + 1;
    m1 = wn[vm];
    m2 = wn[vu - 1];
    ln = lr;
    m3 = ln[v1];
    wn = wr;
    wn[v2] = 0x7777;
    m4 = wr[2];
    m5 = wn[vu];
    wn[vu + 1] = 0x0102;
    m6 = wr[2];
}
