/* expect lr=3 lc=5 ir=99 ic=108 sr=0x1234 sc=0x5678 tr=0x345678 tc=0x9ABCDE
   fr=0x11223344 fc=0x55667788 nr=-2 nc=-3 xr=0x2211 xc=0x6655 wr=0x3412 wc=0x7856
   dr=1 dc=0 pr=0x0302 pc=0x0706 ur=0x3445 uc=0xBCCD br=3 bc=7 */
/* Reads through 2-byte pointers that reach RAM and const data (the small
   const model): bytes by *p++ to a string's end, at variable and
   constant indexes, and 2-, 3- and 4-byte values through them, each from
   a RAM object and from a const one; a value read compared, two reads
   summed, words by *p++ and bytes by *p--. */
unsigned char buf[6] = {'a', 'b', 'c', 0, 'z', 0};
unsigned char rb[4] = {1, 2, 3, 4};
const unsigned char cb[4] = {5, 6, 7, 8};
unsigned int rw[2] = {0x1234, 0x2211};
const unsigned int cw[2] = {0x5678, 0x6655};
unsigned long rl = 0x11223344;
const unsigned long cl = 0x55667788;
unsigned char rt[3] = {0x34, 0x56, 0x78};
const unsigned char ct[3] = {0x9A, 0xBC, 0xDE};
signed char rs[2] = {-1, -2};
const signed char cs[2] = {-1, -3};
volatile unsigned char lr, lc, ir, ic, dr, dc;
volatile unsigned int sr, sc, xr, xc, wr, wc, pr, pc;
volatile unsigned long tr, tc, fr, fc;
volatile unsigned int ur, uc;
volatile unsigned char br, bc;
volatile int nr, nc;
volatile unsigned char one = 1, two = 2;

unsigned char str_len(const char *s)
{
    unsigned char n = 0;
    while (*s++)
        n++;
    return n;
}

unsigned char at(const char *s, unsigned char i) { return s[i]; }
unsigned int word0(const unsigned int *p) { return *p; }
unsigned int word1(const unsigned int *p, unsigned char i) { return p[i]; }
unsigned long tri(const unsigned char *p) { return (unsigned long)p[0] << 16 | (unsigned int)p[1] << 8 | p[2]; }
unsigned long lng(const unsigned long *p) { return *p; }
int sgn(const signed char *p, unsigned char i) { return p[i]; }
unsigned int swp(const unsigned char *p) { return (unsigned int)p[0] << 8 | p[1]; }
unsigned char is2(const unsigned char *p) { return p[1] == 2; }
unsigned int sum(const unsigned char *p) { return p[two] + p[one]; }

unsigned int wsum(const unsigned int *p)
{
    unsigned int s = *p++;
    return s + *p++;
}
unsigned char down(const unsigned char *p)
{
    unsigned char a = *p--;
    return a - *p;
}

void main(void)
{
    lr = str_len((const char *)buf);
    lc = str_len("hello");
    ir = at((const char *)buf, 2);
    ic = at("hello", one + 1);
    sr = word0(rw);
    sc = word0(cw);
    xr = word1(rw, one);
    xc = word1(cw, one);
    tr = tri(rt);
    tc = tri(ct);
    fr = lng(&rl);
    fc = lng(&cl);
    nr = sgn(rs, one);
    nc = sgn(cs, one);
    wr = swp((const unsigned char *)rw);
    wc = swp((const unsigned char *)cw);
    dr = is2(rb);
    dc = is2(cb);
    pr = sum(rb) + 0x0302 - 5;
    pc = sum(cb) + 0x0706 - 13;
    ur = wsum(rw);
    uc = wsum(cw);
    br = down(&rb[3]) + 2;
    bc = down(&cb[3]) + 6;
}
