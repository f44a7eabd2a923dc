/* expect r0=-32768 r1=1 r2=128 r3=127 r4=1 r5=-32768 r6=4 r7=10 r8=32767 r9=1 r10=0xED r11=-32768 r12=-1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Elements beside an indexed one, whose offset joins the table's address,
   and the two addresses of a pair from one index: tables in program memory
   and in RAM, the first and last pairs, fields across 0x7f/0x80 and
   0x7fff/0x8000, and tables searched for the pair around a key. */
struct pt {
    unsigned int x;
    int y;
};
static const struct pt ctab[5] = { { 0, -1 }, { 0x7f, 0x7fff }, { 0x80, -32768 }, { 0xff, 0 }, { 0xffff, 1 } };
unsigned char fill[200];
struct pt rtab[5];
unsigned char bytes[6] = { 1, 2, 3, 4, 5, 6 };
volatile unsigned char vi, mask;
volatile int r0, r1, r4, r5, r8, r9;
volatile unsigned int r2, r3;
volatile unsigned char r6, r7, r10;
volatile int r11, r12;

int diff_c(unsigned char i) { return ctab[i].y - ctab[i - 1].y; }
unsigned int sumx_c(unsigned char i) { return ctab[i - 1].x + ctab[i + 1].x; }
int diff_r(unsigned char i) { return rtab[i].y - rtab[i - 1].y; }
unsigned char bsum(unsigned char i) { return bytes[i - 1] + bytes[i + 1]; }

int below(unsigned int key)
{
    unsigned char i;
    const struct pt *lo, *hi;
    for (i = 1; i < 5; i++)
        if (ctab[i].x >= key) {
            lo = &ctab[i - 1];
            hi = &ctab[i];
            return lo->y + (int)((hi->x - lo->x) >> 15);
        }
    return -1;
}

/* pointers to a RAM pair around the index; a missing pair gives -1 */
int span_r(unsigned char n)
{
    struct pt *lo, *hi;
    unsigned char i;
    for (i = 1; i < n; i++) {
        lo = &rtab[i - 1];
        hi = &rtab[i];
        if (hi->y < lo->y)
            return hi->y - (int)(lo->x >> 7);
    }
    return -1;
}

void main(void)
{
    unsigned char k;
    for (k = 0; k < 5; k++)
        rtab[k] = ctab[k];
    fill[vi] = 1;
    vi = 1; r0 = diff_c(vi);
    vi = 4; r1 = diff_c(vi);
    vi = 1; r2 = sumx_c(vi);
    vi = 3; r3 = sumx_c(vi);
    vi = 2; r4 = diff_r(vi);
    vi = 3; r5 = diff_r(vi);
    vi = 1; r6 = bsum(vi);
    vi = 4; r7 = bsum(vi);
    r8 = below(0x80);
    r9 = below(0x100);
    mask = 0xFA;
    r10 = (unsigned char)((mask + 3) + 0xF0);
    vi = 5; r11 = span_r(vi);
    vi = 2; r12 = span_r(vi);
}
