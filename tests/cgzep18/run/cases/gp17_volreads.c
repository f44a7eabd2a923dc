/* interrupts high=41 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=1 r1=1 r2=1 r3=1 r4=1 r5=1 r6=1 */
/* Volatile objects that the interrupt changes, tested twice in a row: a
   long's sign, a byte's bit (also a member's, and through a pointer), a
   long cleared and then compared with 0. Each second test must read the
   object again, so that now and then it sees the interrupt's change. */
volatile long vl;
volatile long vm;
volatile unsigned char vb;
struct counter {
    volatile unsigned char n;
    unsigned char spare;
} st;
volatile unsigned char ticks, seen;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6;

void __interrupt(high_priority) isr(void)
{
    vl = ~vl;
    vm++;
    vb++;
    st.n++;
    ticks++;
}

unsigned char a, b;

/* 2 when the sign changed between the tests */
unsigned char signTwice(void)
{
    if (vl < 0)
        return 1;
    if (vl < 0)
        return 2;
    return 3;
}

/* the others set b alone when the object changed between the tests:
   the way on which the first test fails must still make the second */
void signBoth(void)
{
    if (vl < 0)
        a = 1;
    if (vl < 0)
        b = 1;
}

void bitTwice(void)
{
    if (vb & 1)
        a = 1;
    if (vb & 1)
        b = 1;
}

void memberTwice(void)
{
    if (st.n & 1)
        a = 1;
    if (st.n & 1)
        b = 1;
}

void pointerTwice(volatile unsigned char *p)
{
    if (*p & 1)
        a = 1;
    if (*p & 1)
        b = 1;
}

/* the interrupt's increment shows in the low byte only */
void clearedThenTested(void)
{
    vm = 0;
    if (vm != 0)
        b = 1;
}

/* a delay of a pseudo-random length between tries, so that the
   interrupt falls all over the tests */
unsigned int seed;

void pause(void)
{
    unsigned char d;
    seed = seed * 25173u + 13849u;
    for (d = (unsigned char)(seed >> 12); d; d--)
        seen = ticks;
}

/* each test is tried a number of times: the interrupt's change must show
   in some of them */
#define TRY(test, r)                 \
    for (i = 0; i < 400; i++) {      \
        pause();                     \
        a = b = 0;                   \
        test;                        \
        if (!a && b)                 \
            r = 1;                   \
    }

void main(void)
{
    unsigned int i;
    asm("bsf intcon,7,c");
    TRY(b = signTwice() == 2, r0)
    TRY(signBoth(), r1)
    TRY(bitTwice(), r2)
    TRY(memberTwice(), r3)
    TRY(pointerTwice(&vb), r4)
    TRY(clearedThenTested(), r5)
    r6 = ticks != 0;
}
