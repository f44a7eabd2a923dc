/* expect r0=34 r1=0x12345678 r2=0x12345682 r3=68 r4=152 r5=89 r6=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* 2-byte pointers to RAM and const data of longs and bytes in every stack
   model: indexed reads through parameters, at a byte index too, constant
   offsets, compares, and reads and stores through a function's value
   (a pointer to either) as it is, at an index and at a constant. */
typedef unsigned char u8;
long lram[4] = {1, 2, 3, 4};
const long lrom[4] = {10, 20, 30, 40};
u8 bram[4] = {5, 6, 7, 8};
const u8 brom[4] = {50, 60, 70, 80};
volatile long r0, r1, r2;
volatile u8 r3, r4, r5;
volatile int zero, r6;
long rl(const long *p, int i) { return p[i]; }
u8 rb(const u8 *p, u8 i) { return p[i]; }
u8 rb2(const u8 *p) { return p[2] + *p; }
void wl(long *p, int i, long v) { p[i] = v; }
long *lsrc(int k) { return k ? lram : (long *)lrom; }
u8 *bsrc(int k) { return k ? bram : (u8 *)brom; }
int cmpp(const u8 *p, const u8 *q) { return p < q; }
void main(void)
{
    r0 = rl(lrom, 2) + rl(lram, zero + 3);
    r3 = rb(brom, 1) + rb(bram, 3);
    r4 = rb2(&brom[1]) + rb2(bram);
    wl(lsrc(1), 1, 0x12345678L);
    r1 = lram[1];
    r2 = *lsrc(zero) + lsrc(1)[1];
    *bsrc(1) = 9;
    r5 = bram[0] + bsrc(0)[3];
    r6 = cmpp(&brom[1], &brom[2]) + cmpp(bram, &bram[1]);
}
