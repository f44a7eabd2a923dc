/* expect r0=5 r1=-5 r2=3 r3=5 r4=-2 r5=9 r6=5 r7=-5 r8=3 r9=5 r10=-2 r11=9 r12=260 r13=-260 r14=130 r15=1 r16=260 r17=-3 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Distances of const pointers and their tables: a small table's 1-byte
   pointers into the small const page and a large table's 2-byte ones,
   both ways, of int elements (scaled), from a parameter, against an
   element's address and beside a read through the pointer; a large RAM
   table's 2-byte pointers too. */
const unsigned char st[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const int sti[4] = {10, 20, 30, 40};
const unsigned char bt[300] = {1, 2, 3, 4, 5, 6, 7, 8};
const int bti[140] = {10, 20, 30, 40};
unsigned char rt[300];
const unsigned char *sp, *bp;
const int *sip, *bip;
unsigned char *rp;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
volatile int k;
int sdist(const unsigned char *q) { return q - st; }
int bdist(const unsigned char *q) { return q - bt; }
int rdist(unsigned char *q) { return &rt[2] - q; }

void main(void)
{
    sp = &st[5];
    sip = &sti[3];
    r0 = sp - st;
    r1 = st - sp;
    r2 = sip - sti;
    r3 = sdist(sp);
    r4 = &sti[1] - sip;
    r5 = *sp + (sp - &st[2]);
    bp = &bt[5];
    bip = &bti[3];
    r6 = bp - bt;
    r7 = bt - bp;
    r8 = bip - bti;
    r9 = bdist(bp);
    r10 = &bti[1] - bip;
    r11 = *bp + (bp - &bt[2]);
    k = 260;
    bp = &bt[k];
    r12 = bp - bt;
    r13 = bt - bp;
    bip = &bti[k / 2];
    r14 = bip - bti;
    r15 = bip - &bti[129];
    rp = &rt[k];
    r16 = rp - rt;
    r17 = rdist(&rt[5]);
}
