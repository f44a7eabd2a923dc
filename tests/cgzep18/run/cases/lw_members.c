/* expect r0=-6500 r1=13000 r2=-170 r3=0x5D r4=0xFF56 r5=0x9BBFDF */
/* Members through a pointer combined with products and call results: the
   calls run before fsr0 is set to the member. */
struct s { int k; long acc; unsigned char n; int w; unsigned short long t; };
struct s g = { 300, 1000, 7, 5, 0x123456 };
struct s *volatile gp = &g;
volatile int e = -25;
volatile long r0, r1;
volatile int r2;
volatile unsigned char r3, vb = 0x5A;
volatile unsigned int r4, vw = 0xFFFF;
volatile unsigned short long r5, vt = 0x89ABCD;
unsigned char fb(void) { return vb; }
unsigned int fw(void) { return vw; }
unsigned short long ft(void) { return vt; }
long f(long v) { return v * 3; }
void main(void)
{
    struct s *c = gp;
    c->acc += (long)c->k * e;
    r0 = c->acc;
    c->acc -= f(c->acc);
    r1 = c->acc;
    c->w += c->n * e;
    r2 = c->w;
    c->n ^= fb();
    r3 = c->n;
    c->w &= fw();
    r4 = c->w;
    c->t |= ft();
    r5 = c->t;
}
