/* expect r0=0x100 r1=0 r2=-32768 r3=0 r4=0x200 r5=1000 r6=0x1000 r7=5 r8=0 r9=0x300 r10=3 */
/* x += 1 and x++ on an int as a statement: the high byte counts only when
   the low byte wraps, over the carries, in a bank of its own, volatile,
   a member, and as a loop counter. */
unsigned char pad[250];
struct big { unsigned char bytes[250]; int n; } big = { { 1 }, 0x2FF };
volatile int r0 = 0xFF, r1 = -1, r2 = 0x7FFF, r3, r5, r7;
int banked = 0x1FF;
volatile int r4, r6, r8, r9, r10;
struct counts { unsigned char tag; int n; } c = { 7, 0xFFF };
unsigned int u = 0xFFFF;

void main(void)
{
    int i;
    pad[249] = 1;
    r0++;
    r1 += 1;
    r2++;
    u++;
    r3 = (int)u;
    banked++;
    r4 = banked;
    for (i = 0; i < 1000; i++)
        r5++;
    c.n++;
    r6 = c.n;
    for (i = -5; i < 0; i++)
        r7++;
    r8 = i;
    big.n++;
    r9 = big.n;
    big.n += 1;
    big.n++;
    r10 = big.n - 0x300 + big.bytes[0];
}
