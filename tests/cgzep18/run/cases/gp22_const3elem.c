/* chip 18XV300 --rom=default,-1000-ffff */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=3 r1=12 r2=16 r3=20 r4=50 r5=0x0B0A r6=4 r7=30 r8=12 */
/* On the ZEP18XV300 (3-byte pointers) element addresses of const tables
   at variable indexes stored into global, automatic and parameter
   pointers that reach RAM or const data, each read through: bytes and
   ints, a byte, signed byte and int index, a member of a structure in a
   table, and a RAM element into the same pointer. */
struct P { unsigned char lo; unsigned int w; };
const unsigned char tab[5] = {1, 2, 3, 4, 5};
const int wtab[3] = {10, 20, 30};
const struct P ptab[3] = {{7, 0x0A0A}, {8, 0x0B0A}, {9, 0x0C0A}};
const unsigned char big[200] = {[150] = 50};
unsigned char small[8] = {10, 11, 12, 13, 14, 15, 16, 17};
const unsigned char *cq;
const int *cqi;
volatile unsigned char vk = 2;
volatile signed char vs = -1;
volatile int vj = 1;
volatile unsigned char r0, r1, r2, r4, r6, r8;
volatile int r3, r7;
volatile unsigned int r5;

unsigned char through(const unsigned char *p) { return *p + 1; }
int wthrough(const int *p) { return *p; }

void main(void)
{
    unsigned char k = vk;
    signed char s = vs;
    int j = vj;
    const unsigned char *lq;
    const unsigned int *lw;
    cq = &tab[k];
    r0 = *cq;
    cq = &small[k];
    r1 = *cq;
    r2 = through(&tab[k]) + through(&small[j + 2]) - 2;
    cqi = &wtab[j];
    r3 = *cqi;
    lq = &big[k * 75];
    r4 = *lq;
    lw = &ptab[j].w;
    r5 = *lw;
    lq = &tab[k + s + 2];
    r6 = *lq;
    r7 = wthrough(&wtab[k]);
    r8 = through(&small[k]) - through(&tab[j]) + through(&tab[s + 1]);
}
