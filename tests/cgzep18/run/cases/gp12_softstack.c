/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect s0=-9321 s1=-26784 s2=9029 b2=203 self=21 q0=3 q1=7 t0=1 t1=0 a0=8 a1=1 c0=2 c1=4 e0=11 e1=12 e2=3 u0=10 tk=6 */
/* Shapes that a reentrant function once had no code for: shifts by part
   of a byte narrowed and stored through a pointer (a negative long, left
   and right, a volatile), a parameter's address compared with the
   parameter, a float callee's value tested, a float parameter as a bool
   (0.5 is true), a float expression's truth stored into a bool auto and
   passed for a bool parameter, volatile compound assignments as values,
   a compound assignment returned, and const addresses stored into a
   frame pointer that may also reach RAM. */
volatile unsigned char one = 1, zero;
volatile long vl = 0x12345678;
volatile long nl = -74565;
volatile float vf = 0.25, zf;
volatile unsigned char vb = 5;
const unsigned char cb[4] = {9, 10, 11, 12};
unsigned char rb[4] = {1, 2, 3, 4};
int wa[4];
unsigned char ba[4];
unsigned char calls;
volatile int s0, s1, s2;
volatile unsigned char b2, self, q0, q1, t0, t1, a0, a1, c0, c1, e0, e1, e2, u0, tk;

void shifts(int *p, unsigned char *q, long l)
{
    *p = (int)(l >> 3);
    *(p + 1) = (int)(l << 5);
    *(p + 2) = (int)(vl >> 12);
    *(q + 1) = (unsigned char)(l >> 4);
}

unsigned char selfp(unsigned char *p)
{
    unsigned char r = p == (unsigned char *)&p ? 1 : 2;
    p = (unsigned char *)&p;
    return r * 10 + (p == (unsigned char *)&p ? 1 : 2);
}

float twice(float x) { return x + x; }
_Bool truth(float x) { return x; }
unsigned char bump(void) { return calls += 2; }
void takeb(_Bool v) { tk = v ? 5 : 6; }

unsigned char truths(void)
{
    _Bool k = vf - 1.0;
    _Bool z = vf - 0.25;
    takeb(vf - 0.25);
    return k * 10 + z;
}

unsigned char pick(unsigned char k)
{
    unsigned char *p = one ? (unsigned char *)cb : rb;
    unsigned char *q = one ? (unsigned char *)&cb[1] : rb;
    unsigned char *r = zero ? (unsigned char *)cb : rb;
    return k == 0 ? p[2] : k == 1 ? q[2] : r[2];
}

void main(void)
{
    shifts(wa, ba, nl);
    s0 = wa[0];
    s1 = wa[1];
    s2 = wa[2];
    b2 = ba[1];
    self = selfp(rb);
    q0 = twice(vf) ? 3 : 4;
    if (!twice(zf))
        q1 = 7;
    t0 = truth(0.5);
    t1 = truth(zf);
    a0 = (vb += 3);
    if ((vb -= 8) == 0)
        a1 = 1;
    c0 = bump();
    c1 = bump();
    e0 = pick(0);
    e1 = pick(1);
    e2 = pick(2);
    u0 = truths();
}
