/* expect r0=2485 r1=8397 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A frame array of pointers that reach RAM and const data, its elements
   given element addresses at variable indexes (signed and unsigned, byte
   and int) of RAM and const tables, at constant and variable positions,
   and passed on to be read. */
#ifdef HOST
#include <stdio.h>
typedef unsigned short u16;
#else
typedef unsigned int u16;
#endif
volatile u16 r0, r1;

const unsigned char ctab[6] = {5, 6, 7, 8, 9, 10};
unsigned char small[6] = {1, 2, 3, 4, 5, 6};
volatile int vk = 1;
volatile unsigned char vj = 3;

static unsigned char at(const unsigned char *p, int i)
{
    return p[i];
}

static u16 fill(int k, unsigned char j, signed char m)
{
    const unsigned char *a[3];
    u16 s;
    a[0] = &small[k];
    a[1] = &ctab[j];
    a[2] = &small[m + 2];
    s = at(a[0], 0) + at(a[1], 0) * 3 + at(a[2], 0) * 9;
    a[k] = &ctab[k];
    a[j - 1] = &small[j];
    s = s * 7 + at(a[1], 0) + at(a[2], 0) * 3 + at(a[0], 1) * 9;
    a[k + 1] = &ctab[m + 2];
    s = s * 7 + at(a[2], 0) + at(a[1], 2);
    return s;
}

int main(void)
{
    r0 = fill(vk, vj, -1);
    r1 = fill(0, 2, 1) + fill(1, 1, -2) * 3;
#ifdef HOST
    printf("r0=%u r1=%u\n", r0, r1);
#endif
    return 0;
}
