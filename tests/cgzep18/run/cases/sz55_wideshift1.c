/* expect bad=0 first=255 checks=420 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* A word or a long shifted by 1 or 2 into another variable, left, right
   and right with the sign, and a word's low byte shifted into a byte:
   globals in and out of the access bank, a volatile source, locals (on the
   frame where the stack model puts them), and a variable shifted into
   itself. The values carry bits across every byte; each result is checked
   against a table made outside. */
/* Each too large for the access bank, so their members lie in banks. */
struct far_src {
    unsigned int w;
    int s;
    unsigned long l;
    long m;
    unsigned char room[120];
} src;
struct far_dst {
    unsigned int w;
    int s;
    unsigned long l;
    long m;
    unsigned char room[120];
} dst;
/* The plain names select members of src and the names ending in 2 select members of dst, so fw2 =
   fw >> 1 moves a value between two separate objects. */
#define fw src.w
#define fw2 dst.w
#define fs src.s
#define fs2 dst.s
#define fl src.l
#define fl2 dst.l
#define fm src.m
#define fm2 dst.m
unsigned int gw, gw2;
int gs, gs2;
unsigned long gl, gl2;
long gm, gm2;
volatile unsigned int vw;
unsigned char bn;
volatile int vs;
volatile long vm;
/* 255 in first means that no check has failed yet. */
volatile unsigned char bad, first = 255;
volatile unsigned int checks;
/* Entry i of each w table belongs to wv[i]: 0x1234 gives 0x2468, 0x48d0, 0x091a and 0x048d. A new
   value needs an entry in every table, a higher loop limit in words, and a new expected count of
   checks. */
const unsigned int wv[10] = {0x0000, 0x0001, 0x007f, 0x0080, 0x00ff, 0x7fff, 0x8000, 0x8001, 0xffff, 0x1234};
const unsigned int wl1[10] = {0x0000, 0x0002, 0x00fe, 0x0100, 0x01fe, 0xfffe, 0x0000, 0x0002, 0xfffe, 0x2468};
const unsigned int wl2[10] = {0x0000, 0x0004, 0x01fc, 0x0200, 0x03fc, 0xfffc, 0x0000, 0x0004, 0xfffc, 0x48d0};
const unsigned int wr1[10] = {0x0000, 0x0000, 0x003f, 0x0040, 0x007f, 0x3fff, 0x4000, 0x4000, 0x7fff, 0x091a};
const unsigned int wr2[10] = {0x0000, 0x0000, 0x001f, 0x0020, 0x003f, 0x1fff, 0x2000, 0x2000, 0x3fff, 0x048d};
/* Right shifts that copy the sign bit down: 0x8001 becomes 0xc000 here but 0x4000 in wr1, and
   0xffff stays 0xffff. */
const unsigned int ws1[10] = {0x0000, 0x0000, 0x003f, 0x0040, 0x007f, 0x3fff, 0xc000, 0xc000, 0xffff, 0x091a};
const unsigned int ws2[10] = {0x0000, 0x0000, 0x001f, 0x0020, 0x003f, 0x1fff, 0xe000, 0xe000, 0xffff, 0x048d};
const unsigned long lv[10] = {0x00000000UL, 0x00000001UL, 0x000000ffUL, 0x00008000UL, 0x00ff00ffUL, 0x7fffffffUL, 0x80000000UL, 0x80000001UL, 0xffffffffUL, 0x12345678UL};
const unsigned long ll1[10] = {0x00000000UL, 0x00000002UL, 0x000001feUL, 0x00010000UL, 0x01fe01feUL, 0xfffffffeUL, 0x00000000UL, 0x00000002UL, 0xfffffffeUL, 0x2468acf0UL};
/* 0x00ff00ff becomes 0x007f807f, because bit 16 drops into bit 15, across the middle of the long. */
const unsigned long lr1[10] = {0x00000000UL, 0x00000000UL, 0x0000007fUL, 0x00004000UL, 0x007f807fUL, 0x3fffffffUL, 0x40000000UL, 0x40000000UL, 0x7fffffffUL, 0x091a2b3cUL};
const unsigned long ls1[10] = {0x00000000UL, 0x00000000UL, 0x0000007fUL, 0x00004000UL, 0x007f807fUL, 0x3fffffffUL, 0xc0000000UL, 0xc0000000UL, 0xffffffffUL, 0x091a2b3cUL};

/* Compares at full long width, so callers cast signed results to the unsigned type of the same
   size. Otherwise an int holding 0xc000 would arrive as 0xffffc000 and miss the table's
   0x0000c000. */
void chk(unsigned long got, unsigned long want)
{
    if (got != want) {
        bad++;
        /* Keeps the earliest failure as a zero-based number cut to its low byte. With 29 checks
           per pass in words, 31 is the third check of the pass for wv[1]. */
        if (first == 255)
            first = (unsigned char)checks;
    }
    /* Counts after the comparison, which is what makes the number in first zero-based. A full run
       makes 29 * 10 checks in words and 13 * 10 in longs, 420 in all. */
    checks++;
}

void words(void)
{
    unsigned char i;
    unsigned int a, b;
    int c, d;
    for (i = 0; i < 10; i++) {
        gw = wv[i]; gw2 = gw << 1; chk(gw2, wl1[i]);
        gw = wv[i]; gw2 = gw << 2; chk(gw2, wl2[i]);
        gw = wv[i]; gw2 = gw >> 1; chk(gw2, wr1[i]);
        gw = wv[i]; gw2 = gw >> 2; chk(gw2, wr2[i]);
        gs = (int)wv[i]; gs2 = gs >> 1; chk((unsigned int)gs2, ws1[i]);
        gs = (int)wv[i]; gs2 = gs >> 2; chk((unsigned int)gs2, ws2[i]);
        /* A left shift yields the same bits for signed and unsigned words, so the unsigned table
           serves here too. */
        gs = (int)wv[i]; gs2 = gs << 1; chk((unsigned int)gs2, wl1[i]);
        fw = wv[i]; gw2 = fw << 1; chk(gw2, wl1[i]);
        gw = wv[i]; fw2 = gw >> 2; chk(fw2, wr2[i]);
        fs = (int)wv[i]; fs2 = fs >> 1; chk((unsigned int)fs2, ws1[i]);
        gs = (int)wv[i]; fs2 = gs >> 2; chk((unsigned int)fs2, ws2[i]);
        fw = wv[i]; fw2 = fw >> 1; chk(fw2, wr1[i]);
        vw = wv[i]; gw2 = vw >> 1; chk(gw2, wr1[i]);
        vw = wv[i]; gw2 = vw << 2; chk(gw2, wl2[i]);
        vs = (int)wv[i]; gs2 = vs >> 1; chk((unsigned int)gs2, ws1[i]);
        vs = (int)wv[i]; gs2 = vs >> 2; chk((unsigned int)gs2, ws2[i]);
        gw = wv[i]; vw = gw >> 1; chk(vw, wr1[i]);
        gs = (int)wv[i]; vs = gs >> 1; chk((unsigned int)vs, ws1[i]);
        /* The shift overwrites its own source, so the value must be loaded again before the next
           check. */
        gw = wv[i]; gw = gw >> 1; chk(gw, wr1[i]);
        gw = wv[i]; gw = gw << 2; chk(gw, wl2[i]);
        gs = (int)wv[i]; gs = gs >> 1; chk((unsigned int)gs, ws1[i]);
        a = wv[i]; b = a << 1; chk(b, wl1[i]);
        a = wv[i]; b = a >> 2; chk(b, wr2[i]);
        c = (int)wv[i]; d = c >> 1; chk((unsigned int)d, ws1[i]);
        c = (int)wv[i]; d = c >> 2; chk((unsigned int)d, ws2[i]);
        a = wv[i]; gw2 = a >> 1; chk(gw2, wr1[i]);
        gs = (int)wv[i]; d = gs >> 2; chk((unsigned int)d, ws2[i]);
        /* Doubling the low byte of the shift by 2 gives the shift by 3. For 0x1234, 0xd0 doubles
           to 0x1a0, and the mask leaves 0xa0, the byte that bn holds. */
        gw = wv[i]; bn = (unsigned char)(gw << 3); chk(bn, (unsigned char)wl2[i] << 1 & 0xff);
        /* Only the two lowest bits of the word survive in the byte: 0x007f gives 3 << 6, or 0xc0. */
        gw = wv[i]; bn = (unsigned char)(gw << 6); chk(bn, (unsigned char)(wv[i] & 3) << 6);
    }
}

/* Shifts by 1 only, following the same load, shift and check pattern as words. The loads from lv
   are repeated so that no check depends on an earlier result. */
void longs(void)
{
    unsigned char i;
    unsigned long a, b;
    long c, d;
    for (i = 0; i < 10; i++) {
        gl = lv[i]; gl2 = gl << 1; chk(gl2, ll1[i]);
        gl = lv[i]; gl2 = gl >> 1; chk(gl2, lr1[i]);
        gm = (long)lv[i]; gm2 = gm >> 1; chk((unsigned long)gm2, ls1[i]);
        fl = lv[i]; gl2 = fl >> 1; chk(gl2, lr1[i]);
        gl = lv[i]; fl2 = gl << 1; chk(fl2, ll1[i]);
        fm = (long)lv[i]; fm2 = fm >> 1; chk((unsigned long)fm2, ls1[i]);
        vm = (long)lv[i]; gm2 = vm >> 1; chk((unsigned long)gm2, ls1[i]);
        gm = (long)lv[i]; vm = gm >> 1; chk((unsigned long)vm, ls1[i]);
        gm = (long)lv[i]; gm = gm >> 1; chk((unsigned long)gm, ls1[i]);
        a = lv[i]; b = a << 1; chk(b, ll1[i]);
        a = lv[i]; b = a >> 1; chk(b, lr1[i]);
        c = (long)lv[i]; d = c >> 1; chk((unsigned long)d, ls1[i]);
        c = (long)lv[i]; gm2 = c >> 1; chk((unsigned long)gm2, ls1[i]);
    }
}

void main(void)
{
    src.room[0] = 1;
    dst.room[0] = 2;
    words();
    /* Runs after words, so its checks are numbered from 290; first keeps only the low byte, and a
       first failure at 290 reads as 34. */
    longs();
}
