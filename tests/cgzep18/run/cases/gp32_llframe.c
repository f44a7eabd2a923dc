/* expect r0=3 r1=18446744073709551614 r2=9223372036854775808 c0=4 c1=1 */
/* options --stack=reentrant --std=c99 */
/* options --stack=hybrid --std=c99 */
/* warnings allowed */
/* A 64-bit frame variable of a reentrant function stored through an
   index and through a pointer, read back through both and compared with
   what was stored: the top bit with the low one, all ones. */
#ifdef HOST
#include <stdio.h>
#define __reentrant
#endif
typedef unsigned long long u64;
volatile unsigned char idx = 1, vj = 2;
u64 w[4];
volatile u64 r0, r1, r2;
volatile unsigned char c0, c1;

static __reentrant u64 frame(u64 x, unsigned char i)
{
    u64 *p = &w[3];
    u64 y, z = x + 1;
    w[i] = x;
    *p = z;
    y = w[i] ^ *p;
    c0 = c0 * 2 + (w[i] == *p);
    c0 = c0 * 2 + (w[i] < *p);
    c1 = x != *p;
    return y * i;
}

int main(void)
{
    r0 = frame(0x8000000000000001ULL, idx);
    r1 = frame(0xFFFFFFFFFFFFFFFFULL, vj);
    r2 = w[1] + w[2] + w[3];
#ifdef HOST
    printf("r0=%llu r1=%llu r2=%llu c0=%u c1=%u\n", r0, r1, r2, c0, c1);
#endif
    return 0;
}
