/* expect r0=0x5A r1=0xA5 r2=0x3C r3=0x11 r4=0xC3 r5=0x02 r6=0x0102 r7=0x7F80 r8=0xFEDC r9=0x8001 r10=0x1234 r11=0xFF10 r12=0x0BB9 r13=0x0064 r14=0xC3 r15=0x4321 r16=0x431A r17=0xA5 r18=0x3C */
/* Elements of const tables that together fit the small const page, read
   at byte indexes: unsigned, signed and computed ones, the first and the
   last element (the last near the page's end), 2-byte elements at a byte
   index doubled past 127, the members of 4-byte structures, 1-byte
   pointers set to elements at byte indexes (one less). Initialised
   data copied at start-up moves the table pointer before the first read. */
struct pair {
    unsigned int key;
    int val;
};
const unsigned char btab[80] = {[0] = 0x5A, [1] = 0x11, [40] = 0x3C, [78] = 0xC3, [79] = 0xA5};
const int wtab[66] = {[0] = 0x0102, [1] = 0x1234, [63] = 0x7F80, [64] = (int)0xFEDC, [65] = (int)0x8001};
const struct pair pairs[8] = {{10, 100}, {20, -240}, {30, 3000}, {40, 4}, {50, 5}, {60, 6}, {70, 7}, {80, 0x4321}};
unsigned char copied[4] = {1, 2, 3, 4};
volatile unsigned char ui;
volatile signed char si;
volatile unsigned char r0, r1, r2, r3, r4, r5, r14;
volatile unsigned char r17, r18;
volatile int r6, r7, r8, r9, r10, r11, r12, r13, r15, r16;

static unsigned char at(unsigned char i) { return btab[i]; }
static int wat(unsigned char i) { return wtab[i]; }

static int span(unsigned char i)
{
    const struct pair *lo, *hi;
    lo = &pairs[i - 1];
    hi = &pairs[i];
    return hi->val - lo->val;
}

static unsigned char via(signed char i)
{
    const unsigned char *q = &btab[i];
    return *q;
}

static int find(unsigned int key)
{
    unsigned char i;
    for (i = 0; i < sizeof pairs / sizeof pairs[0]; i++)
        if (key <= pairs[i].key)
            return pairs[i].val;
    return -1;
}

void main(void)
{
    unsigned char k;
    ui = 0;
    r0 = btab[ui];
    si = 79;
    r1 = btab[si];
    si = 40;
    r2 = btab[si];
    k = copied[0];
    r3 = btab[(unsigned char)(k + 0)];
    k = 79;
    r4 = btab[(signed char)(k - 1)];
    r5 = (unsigned char)(at(1) + at(79) + copied[3] + 0x48);
    r6 = wat(0);
    r7 = wat(63);
    r8 = wat(64);
    ui = 65;
    r9 = wtab[ui];
    si = 1;
    r10 = wtab[si];
    r11 = find(15);
    r12 = find(30) + find(41) - find(40);
    r13 = find(10);
    r14 = at(78);
    r15 = find(80);
    r16 = span(7);
    r17 = via(79);
    si = 40;
    r18 = via(si);
}
