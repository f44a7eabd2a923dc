/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=2649 r1=5084 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* On the ZEP18XV300, with const data past 64 KB, unions whose pointer
   members sit in a structure nested in them, beside a wider long: the
   union copied whole, passed and returned by value, reached through a
   pointer to it, and read through; a pointer to RAM beyond one bank and
   one to RAM or const data (three bytes either way here). */
#ifdef HOST
#include <stdio.h>
#endif
unsigned char big[600];
unsigned char small[4] = {1, 2, 3, 4};
const unsigned char ctab[4] = {7, 8, 9, 10};
union U { struct { unsigned char *p; } s; long l; };
union V { struct { const unsigned char *p; unsigned char t; } s; long l; };
union U gu, gw;
union V gv, gx;
volatile unsigned char vk = 2;
volatile unsigned int r0, r1;
static unsigned char rd(union U u) { return *u.s.p; }
static unsigned char rdv(union V v) { return v.s.p[1]; }
static union V mk(const unsigned char *p) { union V v; v.s.p = p; v.s.t = 1; return v; }
static unsigned char via(union V *pv, const unsigned char *p)
{
    unsigned char c = *pv->s.p;
    pv->s.p = p;
    return c * 3 + pv->s.p[vk];
}
int main(void)
{
    union U lu;
    union V lv;
    big[500] = 42; big[501] = 43;
    gu.s.p = &big[500];
    gw = gu;
    r0 = *gw.s.p;
    lu = gw;
    r0 = r0 * 7 + *lu.s.p + rd(gu);
    gu.s.p = &small[vk];
    r0 = r0 * 7 + rd(gu);
    gv.s.p = ctab;
    gx = gv;
    r1 = rdv(gx);
    lv = mk(&big[500]);
    r1 = r1 * 7 + rdv(lv);
    lv = mk(&ctab[vk]);
    r1 = r1 * 7 + rdv(lv) + *lv.s.p;
    r1 = r1 * 7 + via(&lv, &big[499]) + via(&gx, ctab);
#ifdef HOST
    printf("r0=%u r1=%u\n", r0, r1);
#endif
    return 0;
}
