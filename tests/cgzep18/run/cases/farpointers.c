/* chip 18XV300 --rom=default,-1000-ffff */
/* expect sum=74 walk=82 last=67 mid=12 back=127 fromram=8 fromrom=196 isnull=2 fromiq=14 fromim=9 len=8
   stepped=127 stepped2=99 added=215 elem=0x33 buf3=0x33 buf5=0x44
   mi0=9 mi1=45 mi2=122 eq=1 nz=1 acc=16 wv=0x5678 wv2=0xBBBB
   wi=0x3333 wc=0x2222 ws=0x2222 offc=196 offr=8 offic=14 offim=9 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A 300-byte const table above 64 KiB on the ZEP18XV300 (the ROM below
   it taken away), read through 3-byte pointers: summed by index, walked
   by *p++, read at offsets and back from one by a negative index; a
   mixed pointer set to RAM (from a RAM pointer) and to the table; a null
   RAM pointer widened stays null; pointers with initial values; a
   string's length through a const pointer; pointers stepped by ints
   and indexed by variables; a mixed pointer indexed, compared, tested
   and summed, and one to words; a pointer to const words indexed by an
   unsigned, a char and a signed int. */
const unsigned char table[300] = {
    11, 48, 85, 122, 159, 196, 233, 14, 51, 88, 125, 162, 199, 236, 17, 54,
    91, 128, 165, 202, 239, 20, 57, 94, 131, 168, 205, 242, 23, 60, 97, 134,
    171, 208, 245, 26, 63, 100, 137, 174, 211, 248, 29, 66, 103, 140, 177, 214,
    251, 32, 69, 106, 143, 180, 217, 254, 35, 72, 109, 146, 183, 220, 1, 38,
    75, 112, 149, 186, 223, 4, 41, 78, 115, 152, 189, 226, 7, 44, 81, 118,
    155, 192, 229, 10, 47, 84, 121, 158, 195, 232, 13, 50, 87, 124, 161, 198,
    235, 16, 53, 90, 127, 164, 201, 238, 19, 56, 93, 130, 167, 204, 241, 22,
    59, 96, 133, 170, 207, 244, 25, 62, 99, 136, 173, 210, 247, 28, 65, 102,
    139, 176, 213, 250, 31, 68, 105, 142, 179, 216, 253, 34, 71, 108, 145, 182,
    219, 0, 37, 74, 111, 148, 185, 222, 3, 40, 77, 114, 151, 188, 225, 6,
    43, 80, 117, 154, 191, 228, 9, 46, 83, 120, 157, 194, 231, 12, 49, 86,
    123, 160, 197, 234, 15, 52, 89, 126, 163, 200, 237, 18, 55, 92, 129, 166,
    203, 240, 21, 58, 95, 132, 169, 206, 243, 24, 61, 98, 135, 172, 209, 246,
    27, 64, 101, 138, 175, 212, 249, 30, 67, 104, 141, 178, 215, 252, 33, 70,
    107, 144, 181, 218, 255, 36, 73, 110, 147, 184, 221, 2, 39, 76, 113, 150,
    187, 224, 5, 42, 79, 116, 153, 190, 227, 8, 45, 82, 119, 156, 193, 230,
    12, 49, 86, 123, 160, 197, 234, 15, 52, 89, 126, 163, 200, 237, 18, 55,
    92, 129, 166, 203, 240, 21, 58, 95, 132, 169, 206, 243, 24, 61, 98, 135,
    172, 209, 246, 27, 64, 101, 138, 175, 212, 249, 30, 67};
const char *volatile name = "far away";
unsigned char ram[3] = {7, 8, 9};
volatile unsigned char sum, walk, last, mid, back, fromram, fromrom, isnull, fromiq, fromim, len;
const unsigned char *p;
const unsigned char *q;
unsigned char *rp;
const unsigned char *volatile iq = table;
const unsigned char *volatile im = ram;
const char *s;
int k;
volatile unsigned int vi = 100;
volatile int vk = -20;
volatile unsigned char vc = 3, v5 = 5;
volatile unsigned char stepped, stepped2, added, elem, buf3, buf5;
unsigned char buf[8];
unsigned char *w;
volatile unsigned int vj = 2, vj2 = 250;
volatile unsigned char mi0, mi1, mi2, eq, nz, acc;
volatile unsigned int wv, wv2;
unsigned int wr[2] = {0x1234, 0x5678};
const unsigned int wt[2] = {0xAAAA, 0xBBBB};
const unsigned int *wm;
const unsigned int big[3] = {0x1111, 0x2222, 0x3333};
const unsigned int *bp;
volatile unsigned char v1 = 1;
volatile int vm = -1;
volatile unsigned int wi, wc, ws;
volatile unsigned char offc, offr, offic, offim;
const unsigned char *volatile ioc = table + 7;
const unsigned char *volatile iom = ram + 2;

void main(void)
{
    unsigned int i;
    unsigned char t, n;
    p = table;
    t = 0;
    for (i = 0; i < 300; i++)
        t += p[i];
    sum = t;
    t = 0;
    for (n = 0; n < 20; n++)
        t += *p++;
    walk = t;
    p = table;
    last = p[299];
    mid = *(p + 256);
    p += 200;
    k = -100;
    back = p[k];
    rp = ram;
    q = rp;
    fromram = q[1];
    q = table;
    fromrom = q[5];
    rp = 0;
    q = rp;
    if (q)
        isnull = 1;
    else
        isnull = 2;
    fromiq = iq[7];
    fromim = im[2];
    s = name;
    n = 0;
    while (*s) {
        s++;
        n++;
    }
    len = n;
    p = table;
    p += vi;
    stepped = *p;
    p -= vk;
    stepped2 = *p;
    q = p + vi;
    added = *q;
    w = buf;
    w[vc] = 0x33;
    elem = w[vc];
    w[(unsigned int)v5] = 0x44;
    buf3 = buf[3];
    buf5 = buf[5];
    q = ram;
    mi0 = q[vj];
    q = table;
    mi1 = q[vj2];
    mi2 = q[vc];
    if (*q == 11)
        eq = 1;
    else
        eq = 2;
    if (q[1])
        nz = 1;
    else
        nz = 2;
    n = 5;
    n += *q;
    acc = n;
    wm = wr;
    wv = wm[1];
    wm = wt;
    wv2 = wm[1];
    bp = big;
    wi = bp[vj];
    wc = bp[v1];
    bp += 2;
    ws = bp[vm];
    q = table + 5;
    offc = *q;
    q = ram + 1;
    offr = *q;
    offic = *ioc;
    offim = *iom;
}
