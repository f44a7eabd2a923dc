/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=1278 r1=54827 r2=406 r3=39448 r4=9624 r5=13203 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* On the ZEP18XV300, pointers that reach both RAM and const data (three
   bytes) as autos and parameters: given a string's, a const table's or a
   RAM array's address (an element's too), read at constant and variable
   offsets (signed and unsigned ints, bytes, negative ones), summed with
   an int into another (a global's sum into an auto too), passed and
   returned. */
#ifdef HOST
#include <stdio.h>
typedef unsigned short u16;
#else
typedef unsigned int u16;
#endif
volatile u16 r0, r1, r2, r3, r4, r5;

const unsigned char ctab[6] = {5, 6, 7, 8, 9, 250};
unsigned char small[6] = {1, 2, 3, 4, 5, 6};
volatile int vk = 1, vm = -2;
volatile unsigned int vu = 3;
volatile unsigned char vb = 2;

static unsigned char pick(const unsigned char *p, int k)
{
    return p[k];
}

static const unsigned char *step(const unsigned char *p, int k)
{
    const unsigned char *q;
    q = p + k;
    return q;
}

static u16 strings(int k)
{
    const unsigned char *p = (const unsigned char *)"abcd";
    u16 s = p[k];
    s = s * 3 + *(p + k + 1);
    s = s * 3 + p[2];
    return s;
}

static u16 consts(int k, unsigned int u, unsigned char b, int m)
{
    const unsigned char *p, *q;
    u16 s;
    p = &ctab[2];
    s = p[k];
    s = s * 3 + *(p + k);
    s = s * 3 + p[m];
    q = p + k;
    s = s * 3 + *q;
    q = p + m;
    s = s * 3 + *q;
    q = p + u;
    s = s * 3 + *q;
    s = s * 3 + p[b];
    s = s * 3 + p[u];
    p = ctab;
    s = s * 3 + p[5];
    q = p - m;
    s = s * 3 + q[k];
    return s;
}

static u16 rams(int k, unsigned int u, int m)
{
    const unsigned char *p, *q;
    u16 s;
    p = &small[2];
    s = p[k];
    s = s * 3 + p[m];
    q = p + k;
    s = s * 3 + *q;
    q = p + u;
    s = s * 3 + q[-1];
    p = small;
    s = s * 3 + p[u];
    return s;
}

const unsigned char *gp;
int gk;

static u16 globals(unsigned char i)
{
    const unsigned char *q;
    u16 s;
    q = gp + gk;
    s = *q;
    q = (i & 1) ? ctab : small;
    s = s * 5 + q[gk] + *(gp + gk + 1);
    return s;
}

static u16 mixed(int k)
{
    const unsigned char *p;
    u16 s = 0;
    unsigned char i;
    for (i = 0; i < 4; i++) {
        p = (i & 1) ? ctab : small;
        s = s * 5 + p[k + i];
        s = s * 5 + pick(p, k);
        s = s * 5 + *step(p, i);
        p = step(p, k);
        s = s * 5 + p[0];
    }
    return s;
}

int main(void)
{
    r0 = strings(vk);
    r1 = consts(vk, vu, vb, vm);
    r2 = rams(vk, vu, vm);
    r3 = mixed(vk);
    r4 = strings(0) + consts(0, 0, 0, -1);
    r5 = rams(-2, 1, 3);
    gp = ctab;
    gk = vk;
    r5 = r5 * 7 + globals(vb + 1);
    gp = small;
    r5 = r5 * 7 + globals(vb);
#ifdef HOST
    printf("r0=%u r1=%u r2=%u r3=%u r4=%u r5=%u\n", r0, r1, r2, r3, r4, r5);
#endif
    return 0;
}
