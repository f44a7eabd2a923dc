/* expect r0=2459565876494606609 r1=15981348115137327888 r2=30 r3=81985529216486624 r4=65536 r5=-52719 r6=9223372036854775807 c0=6 */
/* options --std=c99 */
/* options --stack=reentrant --std=c99 */
/* options --stack=hybrid --std=c99 */
/* warnings allowed */
/* 64-bit shapes the rules take only once their operands are variables:
   a product with a byte widened, with a call's value, a quotient and a
   remainder by a call's value (signed and unsigned), compares of two
   values read through pointers (an element at a variable index and *p).
   Edge values: a byte of all ones, the top bit alone, all ones, one. */
#ifdef HOST
#include <stdio.h>
#define __reentrant
#endif
typedef unsigned long long u64;
typedef long long i64;
volatile u64 in = 0x0123456789ABCDEFULL;
volatile i64 sn = -0x0123456789ABCDEFLL;
volatile unsigned char vk = 0xFF, idx = 1, vj = 2;
u64 w[4];
i64 sw[4];
volatile u64 r0, r1, r2, r3, r4, r5, r6;
unsigned char c0;

static u64 f(void)
{
    return in + 1;
}

static i64 g(void)
{
    return sn / 0x10000;
}

static void products(void)
{
    unsigned char k = vk;
    u64 a = in;
    r0 = in * k;
    r1 = f() * a;
}

static void quotients(void)
{
    u64 a = in;
    i64 s = sn;
    a <<= 8;
    r2 = a / f();
    r3 = a % f();
    r4 = s / g();
    r5 = s % g();
}

static void compares(void)
{
    u64 *p = &w[2];
    i64 *q = &sw[2];
    w[idx] = 0x8000000000000000ULL;
    w[vj] = 0xFFFFFFFFFFFFFFFFULL;
    c0 = w[idx] == *p;
    c0 = c0 * 2 + (w[idx] < *p);
    sw[idx] = -1;
    sw[vj] = 1;
    c0 = c0 * 2 + (sw[idx] < *q);
    c0 = c0 * 2 + (sw[idx] == *q);
}

int main(void)
{
    products();
    quotients();
    compares();
    r6 = w[1] + w[2] + w[3];
#ifdef HOST
    printf("r0=%llu r1=%llu r2=%llu r3=%llu r4=%lld r5=%lld r6=%llu c0=%u\n", r0, r1, r2, r3, (long long)r4,
           (long long)r5, r6, c0);
#endif
    return 0;
}
