/* Both levels: the low-priority function saves W, status and bsr itself
   (no fast return); the high level nests into it. */
/* interrupts low=2003 high=1201 */
/* expect r0=-31287 r1=-19883 r2=-30839 r3=0 r4=1 r5=15126 r6=1 */
const unsigned char ctab[16] = {3, 141, 59, 26, 53, 58, 97, 93, 238, 46, 26, 43, 38, 32, 79, 50};
const int wtab[8] = {-1234, 567, 8901, -2345, 678, 9012, -3456, 789};
unsigned char data[16];
int wdata[8];
unsigned char idata[8];
volatile unsigned int isum;
volatile unsigned char ticks;
volatile int r0, r1, r2, r3, r4, r5, r6;
volatile unsigned char hticks, hsum;

/* the high level interrupts the low one and reads the table too */
void __interrupt(high_priority) hisr(void)
{
    hticks++;
    hsum += ctab[hticks & 15];
}

/* the interrupt changes fsr0 (idata through a pointer), prod (in line
   and in the byte multiply routine) and the table pointer (ctab, wtab) */
void __interrupt(low_priority) isr(void)
{
    unsigned char i;
    unsigned int s = 0;
    const unsigned char *t = ctab + 5;
    unsigned char *p = idata;
    for (i = 0; i < 8; i++) {
        unsigned char a = *p++, b = *t++, x, y;
        x = a * 7; /* in line */
        y = a * b; /* the byte multiply routine */
        s += x + y + (unsigned int)wtab[i];
    }
    isum = s;
    ticks++;
}

/* one round of main-line work: pointer reads in a loop, products and
   table reads, each result depends on all */
static unsigned int roundOf(unsigned char k)
{
    unsigned char i;
    unsigned int s = 0;
    const unsigned char *p = data;
    const int *w = wdata;
    for (i = 0; i < 16; i++) {
        unsigned char a = *p++;
        s += (unsigned int)(a * ctab[(i + k) & 15]);
        s ^= (unsigned int)(*w + wtab[(i + k) & 7]);
        if (i & 1)
            w++;
        if (w == wdata + 8)
            w = wdata;
    }
    return s;
}

int main(void)
{
    unsigned char i, k, b = 11, c = 5;
    unsigned int first[4];
    int bad = 0, v = -3210;
    for (i = 0; i < 16; i++) {
        data[i] = b;
        b += 37;
    }
    for (i = 0; i < 8; i++) {
        wdata[i] = v;
        v += 1000;
        idata[i] = c;
        c += 29;
    }
    asm("bsf rcon,7,c");
    asm("bsf intcon,6,c");
    asm("bsf intcon,7,c");
    for (k = 0; k < 4; k++)
        first[k] = roundOf(k);
    for (i = 0; i < 12; i++)
        for (k = 0; k < 4; k++)
            if (roundOf(k) != first[k])
                bad++;
    r0 = (int)first[0];
    r1 = (int)first[1];
    r2 = (int)first[3];
    r3 = bad;
    r4 = ticks != 0;
    r5 = (int)isum;
    r6 = hticks != 0;
    return 0;
}
