/* chip 18XV300 --rom=default,-1000-ffff */
/* expect mw0=0x5678 mw1=0xBBBB mw2=0x1234 mw3=0xAAAA mw4=0xBBBB */
/* A mixed 3-byte pointer to words, set to RAM and to a const table above
   64 KiB on the ZEP18XV300, read at variable indexes: unsigned char,
   unsigned int and signed int. */
unsigned int wr[2] = {0x1234, 0x5678};
const unsigned int wt[2] = {0xAAAA, 0xBBBB};
const unsigned int *wm;
volatile unsigned char v1 = 1, vz = 0;
volatile unsigned int vu = 1;
volatile int vm = -1;
volatile unsigned int mw0, mw1, mw2, mw3, mw4;

void main(void)
{
    wm = wr;
    mw0 = wm[v1];
    wm = wt;
    mw1 = wm[v1];
    wm = wr + 1;
    mw2 = wm[vm];
    wm = wt;
    mw3 = wm[vz];
    mw4 = wm[vu];
}
