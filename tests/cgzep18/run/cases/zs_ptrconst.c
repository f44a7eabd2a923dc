/* expect a=0x1234 l=-559038737 t=-1193046 b=0x5678 m0=0x80000001 m1=0x7FFFFFFE m2=0x0 u=0xFFFFFF
   n=0x5CBD */
/* Constants of 3 and 4 bytes stored through a pointer, a member or an
   element, then the neighbours and the pointer used again. */
struct rec {
    int a;
    long l;
    short long t;
    int b;
};
struct rec r = {0x1234, 0, 0, 0x5678};
long arr[3] = {1, 2, 3};
unsigned short long us;
volatile int a, b, n;
volatile long l, m0, m1, m2;
volatile short long t;
volatile unsigned short long u;

void fill(struct rec *p, long *q, unsigned short long *w)
{
    p->l = -559038737L;
    p->t = -1193046;
    q[0] = (long)0x80000001UL;
    q[1] = 0x7FFFFFFEL;
    q[2] = 0;
    *w = 0xFFFFFFu;
    n = p->b - p->a + 0x2AAD - 0x1234;
}

void main(void)
{
    fill(&r, arr, &us);
    a = r.a;
    l = r.l;
    t = r.t;
    b = r.b;
    m0 = arr[0];
    m1 = arr[1];
    m2 = arr[2];
    u = us;
}
