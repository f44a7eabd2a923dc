/* expect r0=11 r1=31 r2=6 r3=23 r4=1 r5=309 r6=-300 r7=1 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Element 0 and the first member of objects too big for one bank, used
   from a recursive function (reentrant in the hybrid model too): a byte
   and a word compounded on the way down, a bit-field at offset 0, a long,
   and the address of element 0 passed on. Element 1 of each is set, so
   that a write to the wrong byte shows. */
struct bits {
    unsigned f : 3;
    unsigned g : 5;
    unsigned char rest[259];
};
unsigned char ba[260];
int bw[130];
struct bits bb;
long bl[65];
volatile int r0, r1, r2, r3, r4, r5, r6, r7;

int walk(unsigned char n)
{
    if (n == 0)
        return bw[0] + ba[0];
    ba[0] += n;
    bw[0] -= n;
    bb.f++;
    return walk((unsigned char)(n - 1));
}

long grow(unsigned char n, long *p)
{
    if (n == 0)
        return *p;
    bl[0] += 100;
    return grow((unsigned char)(n - 1), p) + 3;
}

int main(void)
{
    ba[1] = 0xEE;
    bw[1] = -1;
    bl[1] = -1;
    bb.rest[0] = 0x55;
    ba[0] = 1;
    bw[0] = 10;
    bb.g = 31;
    bb.f = 3;
    r0 = walk(3);                   /* ba 7, bw 4: 11 */
    r1 = ba[0] + bw[0] + 20;        /* 31 */
    r2 = bb.f;                      /* 6 */
    r3 = bb.g - 8;                  /* 23 */
    r4 = ba[1] == 0xEE && bw[1] == -1 && bb.rest[0] == 0x55;
    bl[0] = 0;
    r5 = (int)grow(3, &bl[0]);      /* 300 + 9 */
    bw[0] = -bw[0] * 75;            /* -300 */
    r6 = bw[0];
    r7 = bl[1] == -1;
    return 0;
}
