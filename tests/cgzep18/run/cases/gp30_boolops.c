/* expect r0=5934 r1=3 r2=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A bool updated by &=, |= and ^= with an operand that is itself a truth
   (a bool auto or parameter, a compare, a negation, a logical and), the
   operand widened to int by the promotion: into bool autos, parameters,
   globals, members, elements and through a pointer, with both truths on
   either side. */
#ifdef HOST
#include <stdio.h>
typedef unsigned short u16;
#else
typedef unsigned int u16;
#endif
volatile u16 r0, r1, r2;

volatile unsigned char vv[4] = {0, 2, 3, 200};
volatile _Bool vt = 1, vf = 0;

struct S { unsigned char pad; _Bool f; _Bool g[2]; };
struct S gs;
_Bool ga[3];
_Bool gz;

static u16 bits(_Bool y, unsigned char v, _Bool *pb, struct S *ps)
{
    _Bool z = 1, w = 0, x = 1, a = (v > 1);
    u16 m = 0;
    z &= y;
    m = (m << 1) | z;
    z = 1;
    z &= a;
    m = (m << 1) | z;
    w |= (v >= 3);
    m = (m << 1) | w;
    w = 0;
    w |= y;
    m = (m << 1) | w;
    x ^= (v >= 3);
    m = (m << 1) | x;
    x ^= y;
    m = (m << 1) | x;
    y &= a;
    m = (m << 1) | y;
    y |= (v == 0);
    m = (m << 1) | y;
    y ^= !a;
    m = (m << 1) | y;
    *pb &= a;
    m = (m << 1) | *pb;
    *pb |= (v != 2 && a);
    m = (m << 1) | *pb;
    ps->f ^= (v < 3);
    m = (m << 1) | ps->f;
    ps->g[1] |= z;
    m = (m << 1) | ps->g[1];
    ga[v & 1] ^= a;
    m = (m << 1) | ga[v & 1];
    gz &= !(v >= 3);
    m = (m << 1) | gz;
    return m;
}

static u16 run(void)
{
    u16 acc = 0;
    unsigned char i;
    for (i = 0; i < 4; i++) {
        _Bool b = 1;
        gs.f = i & 1;
        gs.g[1] = 0;
        ga[0] = ga[1] = 1;
        gz = 1;
        acc = acc * 3 + bits(i & 1 ? vt : vf, vv[i], &b, &gs);
        acc = acc * 5 + bits(i & 2 ? vt : vf, vv[i], &ga[2], &gs);
    }
    return acc;
}

int main(void)
{
    r0 = run();
    /* the same through the other operand order of the truths */
    {
        _Bool p = vt, q = vf;
        p &= q; q |= p; p ^= vt; q ^= (vv[2] >= 3);
        r1 = (u16)p << 1 | q;
        p = vf; q = vt;
        p |= (vv[3] > 100); q &= (vv[0] > 100); p ^= q;
        r2 = (u16)p << 1 | q;
    }
#ifdef HOST
    printf("r0=%u r1=%u r2=%u\n", r0, r1, r2);
#endif
    return 0;
}
