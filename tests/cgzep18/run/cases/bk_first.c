/* expect r0=1 r1=14 r2=5 r3=136 r4=1 r5=2045 r6=1 r7=9 r8=17 r9=4 r10=12345 r11=6 r12=23 r13=11 r14=31 r15=-9 r16=27 */
/* Element 0 and the first member of objects too big for one bank: read,
   written, compounded, incremented, bit-tested, its address taken, as
   bytes, words, longs and structure members, in main and in the functions
   it calls. The sizes lay the objects out so that bs starts at a bank
   boundary (0x200) and bl crosses the one between banks 0 and 1.
   Element 1 of each is set around element 0, so that a write to the wrong
   byte shows. */
struct big {
    unsigned char a;
    int b;
    unsigned char rest[297];
};
unsigned char ba[432];
int bw[146];
struct big bs;
long bl[84];
volatile unsigned char five = 5;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16;

unsigned char getByte(void)
{
    return ba[0];
}

void putWord(int v)
{
    bw[0] = v;
}

unsigned char isSame(const unsigned char *p)
{
    return p == &ba[0] && p == ba;
}

int walk(unsigned char n)
{
    while (n) {
        ba[0] += n;
        bw[0] -= n;
        n--;
    }
    return bw[0] + ba[0];
}

int main(void)
{
    unsigned char *p;
    int t;

    ba[1] = 0xEE;
    ba[0] = 1;
    r0 = getByte();                         /* 1 */
    ba[0] += 10;
    ba[0]++;
    ++ba[0];
    ba[0] |= 0x80;
    ba[0] &= 0x7F;
    ba[0] ^= 3;
    r1 = ba[0];                             /* 13 ^ 3 = 14 */
    ba[0] = five;
    r2 = ba[0] & 4 ? ba[0] : 0;             /* 5 */
    ba[0] <<= 3;
    ba[0] = (unsigned char)(ba[0] * 3 + ba[1] + 2); /* 40*3+238+2 = 360 -> 104 */
    ba[0] += 32;                            /* 136 */
    r3 = ba[0];
    p = &ba[0];
    r4 = isSame(p) && ba[1] == 0xEE;        /* 1 */

    bw[1] = -1;
    putWord(7);
    bw[0] += 300;
    bw[0]++;
    bw[0] <<= 2;                            /* 308*4 = 1232 */
    bw[0] |= 0x100;                         /* 0x5D0 = 1488 */
    bw[0] = bw[0] + 557;                    /* 2045 */
    r5 = bw[0];
    r6 = bw[0] > 2000 && bw[1] == -1;       /* 1 */
    t = bw[0] / 227;                        /* 9 */
    r7 = t;

    bs.rest[0] = 0x55;
    bs.a = 3;
    bs.a += 4;
    bs.a++;
    bs.a |= 0x10;
    bs.a ^= 1;                              /* 3+4+1 = 8 | 16 = 24 ^ 1 = 25 */
    bs.a -= 8;                              /* 17 */
    r8 = bs.a;
    bs.b = -4;
    r9 = -bs.b;                             /* 4 */

    r11 = bs.a - 11;                        /* 6 */
    r12 = bs.b + 27;                        /* 23 */

    bl[1] = -1;
    bl[0] = 100000L;
    bl[0] += 70000L;
    bl[0]++;
    bl[0] >>= 3;                            /* 170001 >> 3 = 21250 */
    bl[0] ^= 0x1000L;                       /* 0x5302 ^ 0x1000 = 17154 */
    bl[0] -= 4809;                          /* 12345 */
    r10 = (int)bl[0];
    if (bl[1] != -1)
        r10 = 0;

    ba[0] = 1;
    bw[0] = 10;
    r13 = walk(3);                          /* ba 7, bw 4: 11 */
    r14 = ba[0] + bw[0] + 20;
    bw[0] = -9;
    r15 = bw[0];
    bl[0] = 27;
    r16 = (int)bl[0];
    return 0;
}
