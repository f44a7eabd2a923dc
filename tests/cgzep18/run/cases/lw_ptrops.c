/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=100703 r2=275 r1=82503 r3=10312 r4=-16953 r5=16776925 */
/* Compound assignments to long and int members through a pointer: from
   variables, constants, table elements, other members and another
   pointer's target. */
struct s { int k; long acc; unsigned char n; int w; };
struct s g = { 300, 1000, 7, 5 };
struct s *volatile gp = &g;
const long tl[4] = { 1, -2, 3, -4 };
const int tw[4] = { 10, -20, 30, -40 };
volatile unsigned char i = 2;
volatile long gl = 100000;
volatile long r0, r1;
volatile int r2, r3;
volatile long r4;
volatile unsigned short long r5;
long other = 7;
long *volatile op = &other;
unsigned short long t3 = 0x10FFFF;
unsigned short long *volatile tp = &t3;
void main(void)
{
    struct s *c = gp;
    c->acc += gl;
    c->acc += tl[i];
    c->w -= tw[i];
    c->w += c->k;
    c->acc -= c->k;
    r0 = c->acc;
    r2 = c->w;
    c->acc = (long)c->w * c->k + tl[i];
    r1 = c->acc;
    c->w = (int)(c->acc >> 3);
    r3 = c->w;
    {
        long *q = op;
        unsigned short long *t = tp;
        c->acc ^= *q;
        *q -= c->acc;
        *q |= 0x10000;
        *t += 0x0F0001;
        *t &= gl;
        *t -= 0x123;
        r4 = *q;
        r5 = *t;
    }
}
