/* expect r0=33189 r1=33188 r2=421 r3=0 r4=-32347 r5=32420 r6=421 r7=0 r8=0x8001 r9=0x7fff r10=0x8000 r11=1 r12=0 r13=0x81 r14=0x80 r15=-1842063751 r16=0x12345679 r17=0x11345679 r18=0x123456 r19=0x923456 r20=0x123457 r21=119 r22=32767 r23=0 r24=32869 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A constant less a value read from a table, through a pointer or from a
   temporary, taken as a word, a byte, a widened word and a long: borrows
   across the bytes, 0, 0x7fff/0x8000, -1 and 0xff, both signednesses, an
   array in a bank above 0 and a volatile operand. */
struct pt { unsigned int u; int s; unsigned char b; long l; unsigned short long t; };
static const struct pt tab[] = {
    { 0, 0, 0, 0, 0 },
    { 0x7fff, 0x7fff, 0x7f, 0x7fffffffL, 0x7fffff },
    { 0x8000, -32000, 0x80, -1L, 0x800000 },
    { 0xffff, -1, 0xff, 0xffffffL, 0xffffff },
    { 420, -420, 0x5a, 100000L, 0x123456 },
};
volatile long r0, r1, r2, r3, r4, r5, r6, r15, r16, r17;
volatile unsigned int r7, r8, r9, r10;
volatile unsigned char r11, r12, r13, r14;
volatile unsigned short long r18, r19, r20;
volatile int r21, r22, r23;
volatile unsigned int r24;
unsigned char low[250];
unsigned int high[40];
volatile unsigned int vv;

long lu(unsigned char i) { return (long)(420 - tab[i].u); }
long ls(unsigned char i) { return (long)(420 - tab[i].s); }
unsigned int wu(const unsigned int *p) { return 0x8000 - *p; }
unsigned char bu(unsigned char i) { return (unsigned char)(0x80 - tab[i].b); }
long ll(unsigned char i) { return 0x12345678L - tab[i].l; }
unsigned short long tl(unsigned char i) { return 0x123456 - tab[i].t; }
int through(const int *p, int k) { return 120 - p[k]; }

int main(void)
{
    unsigned char i;
    int w[3];
    for (i = 0; i < 250; i++)
        low[i] = i;
    high[37] = 0xffff;
    high[38] = 1;
    high[39] = 0x8000;
    r0 = lu(1);
    r1 = lu(2);
    r2 = lu(3);
    r3 = lu(4);
    r4 = ls(1);
    r5 = ls(2);
    r6 = ls(3);
    r7 = wu(&high[39]);
    r8 = wu(&high[37]);
    r9 = wu(&high[38]);
    r10 = wu(&high[0]);
    r11 = bu(1);
    r12 = bu(2);
    r13 = bu(3);
    r14 = bu(0);
    r15 = ll(1);
    r16 = ll(2);
    r17 = ll(3);
    r18 = tl(0);
    r19 = tl(2);
    r20 = tl(3);
    w[0] = 1;
    w[1] = 120;
    w[2] = -32647;
    r21 = through(w, 0);
    r22 = through(w, 2);
    r23 = through(w, 1);
    vv = 0x7fff;
    r24 = 100 - vv;
    return 0;
}
