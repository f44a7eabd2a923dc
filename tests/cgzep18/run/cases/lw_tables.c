/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect nb0=186 nb1=188 nb2=35 nw0=52137 nw1=13689 nt0=12005030 q1_0=244 q1_1=253 q1_2=8 q1_3=8 q1_4=254
q2_0=-400 q2_1=300 q2_2=-800 q2_3=33 q2_4=-800 q2_5=300 q3_0=-400000 q3_1=300000 q3_2=-400000
q3_3=8 q3_4=-120000000 q3_5=-100000 */
/* Narrowed temporaries stored through pointers; table elements at byte,
   computed byte and computed int indexes, widened and multiplied. */
volatile unsigned char vb = 0x5A;
volatile unsigned int vw = 0x1234;
volatile unsigned short long vt = 0x89ABCD;
volatile unsigned long vl = 0xDEADBEEF;
volatile long sl = -0x1234567;
/* ui and si index the four-element tables without a mask, so both must stay within 0 to 3. */
volatile unsigned char ui = 3, xi = 0x9D;
volatile signed char si = 2;

unsigned char fb(void) { return vb; }

unsigned char nb[4];
unsigned int nw[3];
unsigned short long nt[2];

const unsigned char tb[8] = { 1, 2, 3, 0xF4, 5, 6, 7, 8 };
const int tw[8] = { 100, -200, 300, -400, 500, -600, 700, -800 };
const long tl[4] = { 100000, -200000, 300000, -400000 };
const signed char ts[4] = { -1, -2, -3, -4 };
int rwa[4] = { 11, 22, 33, 44 };
long rla[4] = { -5, 6, -7, 8 };

volatile unsigned char r1[5];
volatile int r2[6];
volatile long r3[6];

/* sl is 0xFEDCBA99 in memory, and each store keeps only the low bits that fit its target: shifted
   by 8 it leaves 0xBA, by 4 it leaves 0xCBA9 and by 2 it leaves 0xB72EA6. */
void narrowed(unsigned char *pb, unsigned int *pw, unsigned short long *pt)
{
    *pb = (unsigned char)(sl >> 8);
    pb[1] = (unsigned char)(vt >> 4);
    pb[2] = (unsigned char)(vw >> 4);
    *pw = (unsigned int)(sl >> 4);
    pw[1] = (unsigned int)(vt >> 3);
    *pt = (unsigned short long)(sl >> 2);
}

/* The masks keep computed indexes inside their tables: 7 for eight elements, 3 for four. */
void tables(void)
{
    r1[0] = tb[ui];
    /* ts[2] is -3, which becomes 253 in the unsigned byte. */
    r1[1] = ts[si];
    r1[2] = tb[(xi >> 2) & 7];
    /* vl >> 9 is 0x6F56DF; the cast keeps 0xDF and the mask makes it 7, so the last element, 8, is
       read. */
    r1[3] = tb[(unsigned char)(vl >> 9) & 7];
    r1[4] = (unsigned char)ts[(xi >> 4) & 3];
    r2[0] = tw[ui];
    r2[1] = tw[si];
    r2[2] = tw[(xi >> 2) & 7];
    /* 0x9D >> 1 is 0x4E, whose low two bits give index 2 and the value 33. */
    r2[3] = rwa[(xi >> 1) & 3];
    r2[4] = tw[(unsigned char)(vl >> 9) & 7];
    r2[5] = tw[fb() & 7];
    r3[0] = tl[ui];
    r3[1] = tl[si];
    r3[2] = tl[(xi >> 3) & 3];
    r3[3] = rla[(xi >> 2) & 3];
    /* The int element is widened before the multiply: -400 * 300000 is -120000000, which needs a
       long. */
    r3[4] = (long)tw[ui] * tl[si];
    /* The indexes come out as 3 and 2, so the sum is -400000 + 300000 = -100000. */
    r3[5] = tl[(unsigned char)(vl >> 9) & 3] + tl[fb() & 3];
}

volatile unsigned char nb0;
volatile unsigned char nb1;
volatile unsigned char nb2;
volatile unsigned int nw0;
volatile unsigned int nw1;
volatile unsigned short long nt0;
volatile unsigned char q1_0;
volatile unsigned char q1_1;
volatile unsigned char q1_2;
volatile unsigned char q1_3;
volatile unsigned char q1_4;
volatile int q2_0;
volatile int q2_1;
volatile int q2_2;
volatile int q2_3;
volatile int q2_4;
volatile int q2_5;
volatile long q3_0;
volatile long q3_1;
volatile long q3_2;
volatile long q3_3;
volatile long q3_4;
volatile long q3_5;

void main(void)
{
    /* Both calls must come before the copies below, which only move the finished array elements
       into single variables. */
    narrowed(nb, nw, nt);
    tables();
    nb0 = nb[0];
    nb1 = nb[1];
    nb2 = nb[2];
    nw0 = nw[0];
    nw1 = nw[1];
    nt0 = nt[0];
    q1_0 = r1[0];
    q1_1 = r1[1];
    q1_2 = r1[2];
    q1_3 = r1[3];
    q1_4 = r1[4];
    q2_0 = r2[0];
    q2_1 = r2[1];
    q2_2 = r2[2];
    q2_3 = r2[3];
    q2_4 = r2[4];
    q2_5 = r2[5];
    q3_0 = r3[0];
    q3_1 = r3[1];
    q3_2 = r3[2];
    q3_3 = r3[3];
    q3_4 = r3[4];
    q3_5 = r3[5];
}
