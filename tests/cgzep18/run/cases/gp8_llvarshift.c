/* expect r0=3790899947521660827 r1=126425643 r2=617413466513430427 r3=16182482304 r4=-7792085 r5=-130729489183394 r6=-952 r7=4345233048330043392 r8=126425643 r9=3853319725962493952 r10=-7979094799 r11=-7792085 r12=126425642 r13=-6722813395751960576 r14=2121070324501854 r15=1786706395136 */
/* options --stack=compiled --std=c99 */
/* options --stack=reentrant --std=c99 */
/* options --stack=hybrid --std=c99 */
/* warnings allowed */
/* 64-bit shifts by a count in a variable (a volatile global, a local, a
   computed one) into another variable and in place, left and right,
   signed and unsigned, and by a count of 0; frame values shifted by a
   constant into globals (they stopped with no code on the software
   stack), into volatile ones and members through a temporary, and of
   values converted first. 64 bits in C99 only, whose duplicate --std is a
   warning. */
typedef unsigned long long u64;
typedef long long i64;
volatile u64 r0, r1, r2, r3, r8, r9, r12, r13, r14;
volatile i64 r4, r5, r6, r7, r10, r11, r15;
u64 gu;
i64 gi, gs;
volatile unsigned char n = 37, zero = 0;
volatile u64 in = 0xF123456789ABCDEFULL;

struct box { unsigned char tag; u64 v; } bx, *pb = &bx;

void ushifts(u64 a)
{
    u64 x, y;
    unsigned char c;
    c = n - 30;
    x = a << n;
    y = a >> c;
    gu = a >> n;
    r0 = x ^ y;
    r1 = gu;
    x >>= (c & 3);
    y <<= zero;
    gu <<= c;
    r2 = x + y;
    r3 = gu;
}

void sshifts(i64 a)
{
    i64 x;
    unsigned char c;
    c = n - 24;
    x = a >> n;
    gi = a >> c;
    r4 = x;
    r5 = gi;
    x >>= c;
    x = x << zero;
    r6 = x;
    gs = a << 27;
    r7 = gs;
    gs = a >> 27;
    r10 = gs;
    gu = (u64)a >> c;
    r14 = gu;
    gs = (i64)c << n;
    r15 = gs;
}

void main(void)
{
    ushifts(in);
    sshifts((i64)in);
    gu = in;
    gu = gu >> n;
    r8 = gu;
    gu = in;
    r9 = gu << n;
    gi = (i64)in;
    gi = gi >> n;
    r11 = gi;
    bx.v = in >> n;
    pb->tag = 1;
    r12 = pb->v ^ bx.tag;
    gu = in;
    gu = gu << (unsigned char)(gu & 31);
    r13 = gu;
}
