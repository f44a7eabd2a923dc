/* expect r0=11 r1=-7 r2=23 r3=-1234 r4=-6 r5=0x12345678 r6=-0x7654321 r7=0x12345679 r8=200 r9=56 r10=0x1122334455667788 r11=-0x123456789A r12=0x1122334455667789 r13=-7 r14=-0x7654321 r15=2 r16=-0x123456789A */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A 2-byte pointer to RAM and to const data as a parameter and an auto on
   the software stack: copied off the frame into a temporary, then read
   through fsr0 or the table pointer by its high byte, for bytes, words,
   longs and long longs (into the software stack's return area and into an
   auto). C90 keeps long long at 32 bits, and the values compared are the
   low bytes then. The addresses of const objects are pushed as
   arguments too. */
typedef unsigned char u8;
volatile int r0, r1, r2, r3, r4;
volatile long r5, r6, r7;
volatile u8 r8, r9;
volatile long long r10, r11, r12;
volatile int r13;
volatile long r14;
volatile u8 r15;
volatile long long r16;
int iram[2] = {11, -5};
const int irom[2] = {-1234, -7};
long lram[2] = {0x12345678L, 1L};
const long lrom[2] = {-0x7654321L, 2L};
u8 bram[2] = {200, 1};
const u8 brom[2] = {56, 2};
long long qram[2] = {0x1122334455667788LL, 3};
const long long qrom[2] = {-0x123456789ALL, 4};
const long long *gq;
const int *gi;
const long *gl;
const u8 *gb;

int rdi(const int *p)
{
    return *p;
}

int rdi1(const int *p)
{
    const int *q = p;
    int v;
    v = *q;
    return v + 1;
}

long rdl(const long *p)
{
    return *p;
}

long rdl1(const long *p)
{
    long v;
    v = *p;
    return v + 1;
}

long long rdq(const long long *p)
{
    return *p;
}

long long rdq1(const long long *p)
{
    long long v;
    v = *p;
    return v + 1;
}

u8 rdb(const u8 *p)
{
    return *p;
}

void main(void)
{
    gi = iram;
    r0 = rdi(gi);
    gi = &irom[1];
    r1 = rdi(gi);
    gi = iram;
    r2 = rdi1(gi) + rdi(gi);          /* 12 + 11 */
    gi = irom;
    r3 = rdi(gi);
    gi = &iram[1];
    r4 = rdi1(gi) - 2;                /* -4 - 2 */
    gl = lram;
    r5 = rdl(gl);
    gl = lrom;
    r6 = rdl(gl);
    gl = lram;
    r7 = rdl1(gl);
    gb = bram;
    r8 = rdb(gb);
    gb = brom;
    r9 = rdb(gb);
    gq = qram;
    r10 = rdq(gq);
    gq = qrom;
    r11 = rdq(gq);
    gq = qram;
    r12 = rdq1(gq);
    r13 = rdi(&irom[1]);
    r14 = rdl(lrom);
    r15 = rdb(&brom[1]);
    r16 = rdq(qrom);
}
