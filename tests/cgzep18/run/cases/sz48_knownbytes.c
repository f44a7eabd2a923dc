/* expect r_known=0 r_cleared=0 r_written=0 r_vol=0 r_last=4660 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The upper bytes of variables (a shift right by whole bytes) whose value
   is known: never written, initialised at the byte and word edges or left
   cleared; beside them variables read the same way that are written (in
   another function, through a pointer, by a compound assignment) and a
   volatile one, which must be read. Each result but the last is the count
   of wrong values. */
volatile unsigned char pad[150];
volatile unsigned char r_known, r_cleared, r_written, r_vol;
volatile unsigned int r_last;

static unsigned int w1234 = 0x1234;
static unsigned int w8000 = 0x8000;
static unsigned int wffff = 0xffff;
static unsigned long l = 0x89abcdefUL;
static unsigned char far_c[2];
static unsigned int wzero;
static unsigned long lzero;
static unsigned int wset = 0x1111;
static unsigned int wptr = 0x2222;
static unsigned int wadd = 0x3333;
static volatile unsigned int wvol = 0x4444;

static void setIt(void) { wset = 0xabcd; }
static void through(unsigned int *p) { *p = 0x7f80; }

int main(void)
{
    unsigned char bad = 0;
    pad[0] = 1;
    far_c[0] = 1;
    bad += (w1234 >> 8) != 0x12;
    bad += (unsigned char)(w8000 >> 8) != 0x80;
    bad += (wffff >> 8) != 0xff;
    bad += ((w1234 >> 8) | (w1234 << 8)) != 0x3412;
    bad += (l >> 8) != 0x89abcdUL;
    bad += (l >> 16) != 0x89abUL;
    bad += (l >> 24) != 0x89UL;
    bad += (unsigned int)(l >> 8) != 0xabcd;
    bad += (unsigned char)(l >> 16) != 0xab;
    r_known = bad;
    bad = (wzero >> 8) != 0;
    bad += (lzero >> 24) != 0;
    bad += (unsigned int)(lzero >> 8) != 0;
    r_cleared = bad;
    setIt();
    through(&wptr);
    wadd += 0x0100;
    bad = (wset >> 8) != 0xab;
    bad += (wptr >> 8) != 0x7f;
    bad += (wadd >> 8) != 0x34;
    r_written = bad;
    wvol = 0x5566;
    r_vol = (wvol >> 8) != 0x55;
    r_last = w1234;
    return 0;
}
