/* expect r0=6 r1=255 r2=128 r3=2 r4=127 r5=8 r6=117 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A table of pointers to RAM or const data (two bytes) in a function's
   frame (reentrant, so that the hybrid model puts it on the software
   stack too): const addresses, a string and an offset into a const table stored
   at constant indexes, then read through at constant and variable indexes
   (*a[1], a[i][k]), first and last elements, bytes with the top bit set. */
#ifdef HOST
#include <stdio.h>
#define __reentrant
#endif
const unsigned char ct[4] = {5, 6, 255, 128};
unsigned char rt[4] = {1, 2, 3, 4};
volatile unsigned char r0, r1, r2, r3, r4, r5, r6;
volatile unsigned char vi = 1, vk = 3;

static __reentrant unsigned char walk(unsigned char depth, unsigned char i, unsigned char k)
{
    const unsigned char *a[3];
    unsigned char c;
    a[0] = rt;
    a[1] = ct;
    a[2] = (const unsigned char *)"\x79xyz";
    c = *a[1] + a[i][k] + a[2][0];
    if (depth)
        c += *a[0] + a[i][3];
    a[2] = ct + 2;
    a[1] = &rt[1];
    return c + *a[2] + a[i][0];
}

static __reentrant unsigned char pick(unsigned char i, unsigned char k)
{
    const unsigned char *a[3];
    k &= 3;
    a[0] = rt;
    a[1] = ct;
    a[2] = ct + 1;
    return a[i][k];
}

int main(void)
{
    r0 = pick(2, 0);
    r1 = pick(vi, 2);
    r2 = pick(1, vk + 4);
    r3 = pick(0, vi);
    r4 = pick(2, 6) + pick(2, 4) - 7;
    r5 = pick(0, vk) * 2;
    r6 = walk(1, vi, vk) + walk(0, 2, 0);
#ifdef HOST
    printf("r0=%u r1=%u r2=%u r3=%u r4=%u r5=%u r6=%u\n", r0, r1, r2, r3, r4, r5, r6);
#endif
    return 0;
}
