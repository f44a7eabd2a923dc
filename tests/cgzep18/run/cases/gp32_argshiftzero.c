/* expect r0=0 r1=5 r2=65535 r3=32768 r4=1 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A product of 16-bit values through the multiplication routine whose
   second factor is a shift by a count that folds to 0 only once the
   count's constant is known: the argument's store (x = a; x <<= 0) keeps
   no value behind it. Edge factors: 0, 1, the top bit, all ones. */
#ifdef HOST
#include <stdio.h>
typedef unsigned short u16;
typedef int i16;
#define MUL16(a, b) (u16)((unsigned)(a) * (unsigned)(b))
#else
typedef unsigned int u16;
typedef int i16;
#define MUL16(a, b) (u16)((a) * (b))
#endif
typedef long i32;
typedef unsigned long u32;
volatile u32 r0, r1, r2, r3, r4;
u32 g1;
volatile u16 vf = 1;

static u32 run(u32 l1, i16 l2, u16 f)
{
    return MUL16((u16)(f + (g1 == 29025)), (u16)(l1 << ((i32)(l2 << 9) & 31)));
}

int main(void)
{
    r0 = run(5, 3, 0);
    r1 = run(5, 3, vf);
    r2 = run(0xFFFFu, 3, vf);
    r3 = run(0x8000u, 3, vf);
    r4 = run(0xFFFFu, 3, 0xFFFFu);
#ifdef HOST
    printf("r0=%lu r1=%lu r2=%lu r3=%lu r4=%lu\n", (unsigned long)r0, (unsigned long)r1, (unsigned long)r2, (unsigned long)r3, (unsigned long)r4);
#endif
    return 0;
}
