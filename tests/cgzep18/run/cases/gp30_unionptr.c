/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=2173 r1=10404 r2=2652 r3=1224 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* On the ZEP18XV300, with const data past 64 KB, a union member that is a
   pointer to RAM or const data (three bytes) copied into and out of other
   pointers (globals, autos, through a pointer to the union), the union
   alone, in a structure, in an array, and read through: the union's
   pointer is as wide as its targets need, not the two bytes of const data
   below 64 KB. */
#ifdef HOST
#include <stdio.h>
typedef unsigned short u16;
#else
typedef unsigned int u16;
#endif
volatile u16 r0, r1, r2, r3;

unsigned char big[600];
const unsigned char ctab[4] = {7, 8, 9, 10};
unsigned char small[4] = {1, 2, 3, 4};

union U { const unsigned char *p; int i; unsigned char b[3]; };
struct H { unsigned char tag; union U u; };
union U gu, ua[3];
struct H gh;
const unsigned char *q;
volatile unsigned char vk = 2;

static u16 through(union U *pu, const unsigned char *t)
{
    const unsigned char *s;
    u16 v;
    s = pu->p;
    v = *s;
    pu->p = t;
    v = v * 7 + *pu->p;
    v = v * 7 + pu->p[1];
    return v;
}

static u16 autos(unsigned char k)
{
    union U lu;
    const unsigned char *t;
    u16 v;
    lu.p = ctab;
    t = lu.p;
    v = t[k];
    lu.p = &big[500];
    t = lu.p;
    v = v * 7 + *t;
    lu.p = small + k;
    v = v * 7 + *lu.p;
    return v;
}

static const unsigned char *pick(unsigned char k)
{
    return ua[k].p;
}

int main(void)
{
    const unsigned char **pp;
    big[500] = 42;
    big[501] = 43;
    gu.p = &big[500];
    q = gu.p;
    r0 = *q;
    gu.p = &ctab[1];
    q = gu.p;
    r0 = r0 * 7 + *q + *gu.p;
    q = small;
    gu.p = q;
    r0 = r0 * 7 + gu.p[vk];
    r1 = through(&gu, ctab);
    r1 = r1 * 7 + through(&gu, &big[500]);
    gh.u.p = &ctab[vk];
    gh.tag = 5;
    r1 = r1 * 7 + through(&gh.u, small);
    r2 = autos(vk) + autos(0) * 3;
    ua[0].p = ctab;
    ua[1].p = &big[501];
    ua[2].p = &small[3];
    r3 = *pick(0) + *pick(1) * 3 + *pick(vk) * 9;
    pp = &ua[1].p;
    *pp = &ctab[3];
    r3 = r3 * 7 + **pp + *ua[1].p;
#ifdef HOST
    printf("r0=%u r1=%u r2=%u r3=%u\n", r0, r1, r2, r3);
#endif
    return 0;
}
