/* chip 18XV300 --rom=default,-1000-ffff */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=13 r1=14 r2=12 r3=0x2222 r4=0x1111 r5=7 r6=0x0207 r7=0x0103 r8=55 r9=0x0500 r10=0x0401 r11=15 r12=18 r13=0x0301 r14=211 r15=99 */
/* On the ZEP18XV300 (3-byte RAM pointers) element addresses stored into
   global, automatic and parameter pointers at variable indexes: unsigned
   and signed bytes, ints, members of structures in arrays, in bank 0 and
   in a banked array; each read and written through. */
struct S { unsigned char a; int b; };
struct S sa[4];
struct S sb[60];
unsigned char small[8];
int wsmall[4];
unsigned char big[300];
int wbig[100];
unsigned char *q;
int *qi;
volatile unsigned char vk = 2;
volatile signed char vs = -1;
volatile int vj = 1;
volatile unsigned int r3, r4, r6, r7, r9, r10, r13;
volatile unsigned char r0, r1, r2, r5, r8, r11, r12, r14, r15;

unsigned char through(unsigned char *p) { return *p + 1; }

void main(void)
{
    unsigned char k = vk, i;
    signed char s = vs;
    int j = vj;
    unsigned char *lq;
    for (i = 0; i < 8; i++)
        small[i] = 10 + i;
    wsmall[1] = 0x1111;
    wsmall[2] = 0x2222;
    q = &small[k + 1];
    r0 = *q;
    q = &small[j + 3];
    r1 = *q - 0;
    lq = &small[k];
    r2 = *lq;
    qi = &wsmall[k];
    r3 = *qi;
    qi = &wsmall[j];
    r4 = *qi;
    sa[2].a = 7;
    sa[2].b = 0x0207;
    sa[1].b = 0x0103;
    q = &sa[k].a;
    r5 = *q;
    qi = &sa[k].b;
    r6 = *qi;
    qi = &sa[j].b;
    r7 = *qi;
    big[k + 250] = 55;
    q = &big[k + 250];
    r8 = *q;
    wbig[k * 40] = 0x0500;
    qi = &wbig[k * 40];
    r9 = *qi;
    wbig[j + 90] = 0x0401;
    qi = &wbig[j + 90];
    r10 = *qi;
    lq = &small[s + 6];
    r11 = *lq;
    r12 = through(&small[k + s + 6]);
    sb[50].b = 0x0301;
    qi = &sb[k * 25].b;
    r13 = *qi;
    q = &big[k];
    *q = 210;
    r14 = through(&big[k]);
    qi = &wsmall[k + 1];
    *qi = 99;
    r15 = wsmall[3];
}
