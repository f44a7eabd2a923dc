/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=3895 r1=31134 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Pointers that reach RAM and const data (three bytes on the ZEP18XV300)
   among structures, arrays of pointers on the frame (an element given an
   element's address at a variable index), pointers to pointers and a
   union, next to bool members updated by &=, |= and ^= with truths. */
#ifdef HOST
#include <stdio.h>
typedef unsigned short u16;
#else
typedef unsigned int u16;
#endif
volatile u16 r0, r1;

const unsigned char ctab[6] = {5, 6, 7, 8, 9, 10};
unsigned char small[6] = {1, 2, 3, 4, 5, 6};
struct P { const unsigned char *p; int k; _Bool ok; };
struct P gpa[2];
volatile int vk = 1;
union V { const unsigned char *p; long l; };

static u16 f(struct P *sp, const unsigned char **pp, int k, _Bool y)
{
    struct P lp;
    const unsigned char *a[2];
    const unsigned char **lpp;
    union V lv;
    u16 s = 0;
    _Bool z = 1;
    lp.p = (const unsigned char *)"xyz";
    lp.k = k;
    lp.ok = 1;
    lp.ok &= y;
    lp.ok |= (k >= 3);
    s += lp.p[lp.k];
    a[0] = ctab + k;
    a[1] = &small[k];
    s = s * 3 + *a[k & 1] + a[0][k];
    a[k & 1] = &ctab[k + 1];
    s = s * 3 + *a[k & 1];
    lpp = &a[1];
    s = s * 3 + (*lpp)[k];
    s = s * 3 + **pp + (*pp)[k];
    *pp = a[0] + k;
    s = s * 3 + **pp;
    sp->p = *pp;
    sp->ok ^= y;
    sp->ok &= (s > 3);
    s = s * 3 + sp->p[k] + sp->ok;
    lv.p = sp->p;
    s = s * 3 + lv.p[k];
    lv.p = *lpp + k;
    s = s * 3 + *lv.p;
    z &= lp.ok;
    z ^= sp->ok;
    return s * 2 + z;
}

int main(void)
{
    const unsigned char *g = small;
    gpa[1].p = ctab;
    gpa[1].ok = 1;
    r0 = f(&gpa[vk], &g, vk, 1);
    r1 = f(&gpa[0], &gpa[1].p, 0, 0);
    r1 = r1 * 5 + f(&gpa[1], &g, vk, 0);
#ifdef HOST
    printf("r0=%u r1=%u\n", r0, r1);
#endif
    return 0;
}
