/* expect r0=-1 r1=0 r2=-1 r3=1 r4=0x2468 r5=-32768 r6=0 u0=0xFFFF u1=0 u2=0 u3=0x8000 g0=-1 g1=0x2468 m0=16384 m1=-16384 m2=-32768 */
/* options */
/* options --stack=reentrant */
/* A long shifted right by 15 kept to an int: bits 15 to 30, whatever the
   sign above; returned from the parameter whose bytes the result lies
   over, from a local, and stored from a global in a bank of its own. */
volatile long l0 = 0x7FFFFFFF, l1 = (long)0x80000000UL, l2 = -1, l3 = 0x8000, l4 = 0x12345678, l5 = 0x40000000,
              l6 = 0x7FFF;
volatile unsigned long ul0 = 0xFFFFFFFF, ul1 = 0x80000000, ul2 = 0x7FFF, ul3 = 0x40000000;
volatile int r0, r1, r2, r3, r4, r5, r6, g0, g1, m0, m1, m2;
volatile unsigned int u0, u1, u2, u3;
volatile int half = 16384, mhalf = -16384, mone = -32768;
volatile unsigned char pad[200];
long gl[20];

int q15(long v) { return (int)(v >> 15); }
unsigned int uq15(unsigned long v) { return (unsigned int)(v >> 15); }

int qmul(int x, int y)
{
    long acc = (long)x * y;
    acc += acc;
    return (int)(acc >> 15);
}

void main(void)
{
    r0 = q15(l0);
    r1 = q15(l1);
    r2 = q15(l2);
    r3 = q15(l3);
    r4 = q15(l4);
    r5 = q15(l5);
    r6 = q15(l6);
    u0 = uq15(ul0);
    u1 = uq15(ul1);
    u2 = uq15(ul2);
    u3 = uq15(ul3);
    pad[0] = 1;
    gl[19] = l2;
    gl[0] = l4;
    g0 = (int)(gl[19] >> 15);
    g1 = (int)(gl[0] >> 15);
    m0 = qmul(half, 16384);
    m1 = qmul(mhalf, 16384);
    m2 = qmul(mone, 16384);
}
