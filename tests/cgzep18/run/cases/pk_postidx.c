/* expect a0=-20 a1=30 i0=3 b0=400 l0=70000 l1=-5 c0=9 s0=410 t0=1 m0=60 d0=5 d1=-20 q0=0x44 x0=0
   p0=5 p1=-3 p2=7 p3=8 */
/* Elements at post-incremented and post-decremented indexes: returned (an
   int, a long and a byte, the index a global or the function's own
   parameter, whose place the result shares), in a product, a compare, a
   sum and through a pointer; a returned parameter or global stepped. */
int values[5] = {10, -20, 30, 400, 5};
long ls[3] = {70000, -5, 3};
unsigned char bytes[4] = {7, 8, 9, 10};
unsigned char idx;
volatile int a0, a1, b0, s0, m0, d0, d1;
volatile long l0, l1;
volatile int p0, p1, p2, p3;
int gx = 7;
volatile unsigned char i0, c0, t0, q0, x0;

int next(void) { return values[idx++]; }
int own(unsigned char i) { return values[i++]; }
long lnext(void) { return ls[idx++]; }
unsigned char bnext(void) { return bytes[idx++]; }
int back(void) { return values[idx--]; }
int post(int i) { return i++; }
int postdec(int i) { return i--; }
int gpost(void) { return gx++; }
unsigned char viap(const unsigned char *p, unsigned char j) { return p[j++]; }

void main(void)
{
    unsigned char k = 2;
    idx = 1;
    a0 = next();
    a1 = next();
    i0 = idx;
    b0 = own(3);
    idx = 0;
    l0 = lnext();
    l1 = lnext();
    c0 = bnext();
    idx = 0;
    s0 = values[idx++] + values[3];
    if (values[idx++] == -20)
        t0 = 1;
    m0 = values[k++] * 2;
    idx = 4;
    d0 = back();
    idx = 1;
    d1 = back();
    q0 = viap((const unsigned char *)"\x11\x22\x33\x44", 3);
    x0 = idx;
    p0 = post(5);
    p1 = postdec(-3);
    p2 = gpost();
    p3 = gx;
}
