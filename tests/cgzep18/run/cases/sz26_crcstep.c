/* expect bad=0 n=72 first=0x16fe8839 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The bitwise CRC step x = (x & bit) ? (x shifted) op k : x shifted, both
   ways, words and longs, k with and without the bit the shift brings in,
   ^ and |, the arms either way round; nine steps from each seed, so that
   the bits tested come out set and clear. */
volatile unsigned long s32[6] = {0xFFFFFFFFUL, 0x80000000UL, 0x00000001UL, 0x00000000UL, 0x80000001UL, 0x12345678UL};
/* Seed 3 is zero, so its tested bit never comes up and its entry in each row of want is 0. */
volatile unsigned int s16[6] = {0xFFFFu, 0x8000u, 0x0001u, 0x0000u, 0x8001u, 0x1234u};
/* Twelve rows of six: a row for each routine in the order main calls them, a column for each seed.
   Word results are held zero-extended to a long. */
const unsigned long want[72] = {
    0x16FE8839UL, 0x00400000UL, 0x3B83984BUL, 0x00000000UL, 0x3BC3984BUL, 0x2F6666ACUL,
    0x015E8839UL, 0x00400000UL, 0x0363984BUL, 0x00000000UL, 0x0323984BUL, 0x026666ACUL,
    0xFFFFFFFFUL, 0x00400000UL, 0xFF800001UL, 0x00000000UL, 0xFFC00001UL, 0xFC091A2BUL,
    0x16FE8839UL, 0x00400000UL, 0x3B83984BUL, 0x00000000UL, 0x3BC3984BUL, 0x2F6666ACUL,
    0x9C117F68UL, 0xD219C1DCUL, 0x00000200UL, 0x00000000UL, 0xD219C3DCUL, 0xE38B303CUL,
    0x9C117E90UL, 0xD219C0D8UL, 0x00000200UL, 0x00000000UL, 0xD219C2D8UL, 0xE38B3018UL,
    0x0000D3C1UL, 0x00003331UL, 0x00000200UL, 0x00000000UL, 0x00003131UL, 0x00000CE6UL,
    0x0000D220UL, 0x00003220UL, 0x00000200UL, 0x00000000UL, 0x00003020UL, 0x00000CC0UL,
    0x0000805EUL, 0x00000040UL, 0x0000C061UL, 0x00000000UL, 0x0000C021UL, 0x0000CB88UL,
    0x00002ADEUL, 0x00000040UL, 0x00003FE1UL, 0x00000000UL, 0x00003FA1UL, 0x00003D88UL,
    0x0000FFFFUL, 0x000081FFUL, 0x00000200UL, 0x00000000UL, 0x000083FFUL, 0x0000E83FUL,
    0x00007FFFUL, 0x00000040UL, 0x00000040UL, 0x00000000UL, 0x00000040UL, 0x00000D09UL
};
/* Working values of the routines that step a global; the others step a local x. Each seed
   overwrites them, so nothing carries over. */
unsigned long g32;
unsigned int g16;
volatile unsigned long first;
volatile unsigned char bad, n;

/* n is both the index into want and the call count: twelve routines of six seeds make 72. One call
   added or dropped shifts all later comparisons off their entries. */
void check(unsigned long v)
{
    if (n == 0)
        first = v;
    if (v != want[n])
        bad++;
    n++;
}

/* The constant has bit 31 set, where the shift brings in a zero, so a taken step sets it. Seed
   0x80000000 takes none: nine plain shifts leave 0x00400000. */
static void r32x(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        g32 = s32[i];
        for (k = 0; k < 9; k++)
            g32 = (g32 & 1) ? (g32 >> 1) ^ 0xEDB88320UL : g32 >> 1;
        check(g32);
    }
}

static void r32t(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        unsigned long x = s32[i];
        for (k = 0; k < 9; k++)
            x = (x & 1) ? (x >> 1) ^ 0xDB88320UL : x >> 1;
        check(x);
    }
}

/* Bit 0 of the constant keeps the branch taken once it has been: seed 1 gives 0x80000001, then
   0xC0000001, and ends at 0xFF800001. */
static void r32o(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        g32 = s32[i];
        for (k = 0; k < 9; k++)
            g32 = (g32 & 1) ? (g32 >> 1) | 0x80000001UL : g32 >> 1;
        check(g32);
    }
}

/* The arithmetic of r32x with the test inverted, so this row of want equals the first. */
static void r32s(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        unsigned long x = s32[i];
        for (k = 0; k < 9; k++)
            x = (x & 1) == 0 ? x >> 1 : (x >> 1) ^ 0xEDB88320UL;
        check(x);
    }
}

static void l32x(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        g32 = s32[i];
        for (k = 0; k < 9; k++)
            g32 = (g32 & 0x80000000UL) ? (g32 << 1) ^ 0x4C11DB7UL : g32 << 1;
        check(g32);
    }
}

static void l32e(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        unsigned long x = s32[i];
        for (k = 0; k < 9; k++)
            x = (x & 0x80000000UL) ? (x << 1) ^ 0x4C11DB6UL : x << 1;
        check(x);
    }
}

/* Seed 0x8000 becomes 0x1021, three shifts give 0x8108, a taken step 0x1231, three shifts 0x9188,
   and the ninth step 0x3331. */
static void l16x(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        g16 = s16[i];
        for (k = 0; k < 9; k++)
            g16 = (g16 & 0x8000u) ? (g16 << 1) ^ 0x1021u : g16 << 1;
        check(g16);
    }
}

static void l16e(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        unsigned int x = s16[i];
        for (k = 0; k < 9; k++)
            x = (x & 0x8000u) ? (x << 1) ^ 0x1020u : x << 1;
        check(x);
    }
}

static void r16x(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        g16 = s16[i];
        for (k = 0; k < 9; k++)
            g16 = (g16 & 1) ? (g16 >> 1) ^ 0xA001u : g16 >> 1;
        check(g16);
    }
}

static void r16t(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        unsigned int x = s16[i];
        for (k = 0; k < 9; k++)
            x = (x & 1) ? (x >> 1) ^ 0x2001u : x >> 1;
        check(x);
    }
}

static void l16s(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        g16 = s16[i];
        for (k = 0; k < 9; k++)
            g16 = (g16 & 0x8000u) == 0 ? g16 << 1 : (g16 << 1) | 0x8001u;
        check(g16);
    }
}

/* The constant is the bit that bit 15 moves into, so OR and ^ differ: seed 0x8001 gives 0x4000 |
   0x4000 = 0x4000, and eight shifts leave 0x0040. */
static void r16o(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        unsigned int x = s16[i];
        for (k = 0; k < 9; k++)
            x = (x & 1) ? (x >> 1) | 0x4000u : x >> 1;
        check(x);
    }
}

void main(void)
{
    r32x();
    r32t();
    r32o();
    r32s();
    l32x();
    l32e();
    l16x();
    l16e();
    r16x();
    r16t();
    l16s();
    r16o();
}
