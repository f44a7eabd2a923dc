/* expect r0=1000 r1=-1000 r2=0x5A r3=0xA5 r4=0x12345678 r5=1 r6=0 r7=-999 r8=3 */
/* options --stack=reentrant */
/* Conditional values as arguments pushed on the frame. */
volatile int r0, r1, r7, r8;
volatile unsigned char r2, r3, r5, r6;
volatile long r4;

volatile int n = 8, z = 0;
volatile long big = 0x12345678;

int f(int x)
{
    return x;
}

unsigned char fb(unsigned char w)
{
    return w;
}

long fl(long v)
{
    return v;
}

void main(void)
{
    r0 = f((n & 8) ? 1000 : -1000);
    r1 = f((n & 4) ? 1000 : -1000);
    r2 = fb(n ? 0x5A : 0xA5);
    r3 = fb(z ? 0x5A : 0xA5);
    r4 = fl(n > 3 ? big : 5L);
    r5 = fb(n && !z);
    r6 = fb(z || n < 0);
    r7 = f(n ? f(-999) : f(1001));
    r8 = f(n ? (z ? 1 : 3) : 2);
}
