/* expect ua=0x10100 ub=0xfefeff uc=0xff0f0 ud=0x818181 ue=0xffffff uf=0xfe01fe
   ug=0x91a2b0 sa=-2331 sb=-1 la=0xff00ff lb=0xff00ff lc=0xffffffff ld=0x4000
   le=0x3fc02fd lf=0x101 ma=-2386093 mb=-21 mc=-14285 md=-6 p3a=0x800000
   p3b=0xfedcba p4a=-2147483648 p4b=305419896 dt0=0xfefeff dt1=0x818283
   dl0=0x81828384 dt2=0x40600 dl1=0x8101 sc=0 */
/* In-place operations on 3- and 4-byte objects through pointers and in
   place, with constants and variables whose bytes all carry or borrow. */
volatile unsigned short long ua, ub, uc, ud, ue, uf, ug;
volatile short long sa, sb, sc;
volatile unsigned long la, lb, lc, ld, le, lf;
volatile long ma, mb, mc, md;
volatile unsigned short long dt0, dt1, dt2;
volatile unsigned long dl0, dl1;
volatile unsigned short long vx3 = 0x010203;
volatile unsigned long vx4 = 0x01020304;
volatile unsigned char n3 = 3, n9 = 9, n17 = 17;
const unsigned short long ctab3[3] = {0xFEDCBA, 0x000001, 0x800000};
const long ctab4[3] = {-2L, 0x12345678L, (long)0x80000000UL};
volatile unsigned short long p3a, p3b;
volatile long p4a, p4b;
volatile unsigned char ix = 2;

void on3(unsigned short long *p, unsigned short long v)
{
    *p += v;
    p[1] -= v;
    p[2] &= 0x0FF0F0;
    p[3] |= 0x808080;
    p[4] ^= 0xA5A5A5;
    p[5] ^= v;
    p[6] <<= 3;
}

void on3s(short long *p)
{
    *p >>= 9;
    p[1] >>= 1;
}

void on4(unsigned long *p, unsigned long v)
{
    *p &= v;
    p[1] |= v;
    p[2] ^= 0x80FF0001UL;
    p[3] >>= 17;
    p[4] *= v;
    p[5] /= v;
}

void on4s(long *p, long v)
{
    *p >>= 3;
    p[1] *= v;
    p[2] /= v;
    p[3] %= v;
}

void fromtab(unsigned short long *p, long *q, unsigned char i)
{
    *p = ctab3[i];
    *q = ctab4[i];
    p[1] = ctab3[0];
    q[1] = ctab4[1];
}

unsigned short long a3[7] = {0xFFFFFF, 0x000000, 0xFFFFFF, 0x010101, 0x5A5A5A, 0xFF00FF, 0x123456};
short long s3[2] = {-0x123456, -1};
unsigned long a4[6] = {0xFFFFFFFFUL, 0x00010000UL, 0x7F00FFFEUL, 0x80000000UL, 0x00010003UL, 0xFFFFFFFFUL};
long s4[4] = {-0x1234567L, -3L, -100000L, -100001L};
unsigned short long t3[2];
long t4[2];

void main(void)
{
    on3(a3, 0x010101);
    on3s(s3);
    on4(a4, 0x00FF00FFUL);
    on4s(s4, 7L);
    fromtab(t3, t4, ix);
    ua = a3[0]; ub = a3[1]; uc = a3[2]; ud = a3[3]; ue = a3[4]; uf = a3[5]; ug = a3[6];
    sa = s3[0]; sb = s3[1];
    la = a4[0]; lb = a4[1]; lc = a4[2]; ld = a4[3]; le = a4[4]; lf = a4[5];
    ma = s4[0]; mb = s4[1]; mc = s4[2]; md = s4[3];
    p3a = t3[0]; p3b = t3[1]; p4a = t4[0]; p4b = t4[1];
    dt0 = vx3; dt0 -= 0x020304;
    dt1 = vx3; dt1 |= 0x808080;
    dl0 = vx4; dl0 |= 0x80808080UL;
    dt2 = vx3 << n9;
    dl1 = vx4 >> n9;
    sc = (short long)vx3 >> n17;
}
