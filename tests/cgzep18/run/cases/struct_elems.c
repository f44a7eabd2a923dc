/* expect r0=36 r1=12 r2=16 r3=9 */
/* Structures copied out of and into a table at a variable index on the
   compiled stack (the index scaled by the multiplication routine), and
   through a pointer at a variable index. */
volatile long r0, r2;
volatile int r1, r3;
volatile int in1 = 1, in2 = 2;
struct rec {
    int a;
    long b;
    unsigned char c;
} rt[3] = {{1, 10, 2}, {5, 20, 4}, {9, 30, 6}};
struct rec *rp = rt;

long sget(int k)
{
    struct rec t;
    t = rt[k];
    return t.b + t.c;
}

int sput(int k)
{
    struct rec t;
    t = rt[0];
    t.a = 12;
    rt[k] = t;
    return rt[k].a;
}

void main(void)
{
    struct rec u;
    r0 = sget(in2);             /* 30 + 6 */
    r1 = sput(in1);
    r2 = rt[1].b + rt[2].c;     /* 10 + 6 */
    u = rp[in2];
    rp[in1 - 1] = u;
    r3 = rt[0].a;
}
