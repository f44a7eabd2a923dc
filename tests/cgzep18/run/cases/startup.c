/* expect r0=0 r1=0 r2=0 c0=0x12 c1=-1234 c2=0x123456 c3=0x89ABCDEF c4=-1 */
/* Initialised globals hold their values (the start-up copy); globals read
   before any write are 0 although RAM starts seeded (the start-up clear). */
unsigned char u0;
int u1;
unsigned long u2;
volatile unsigned char r0;
volatile int r1;
volatile unsigned long r2;
volatile unsigned char i0 = 0x12;
volatile int i1 = -1234;
volatile unsigned short long i2 = 0x123456;
volatile unsigned long i3 = 0x89ABCDEF;
volatile signed char i4 = -1;
volatile unsigned char c0;
volatile int c1;
volatile unsigned short long c2;
volatile unsigned long c3;
volatile signed char c4;

void main(void)
{
    r0 = u0;
    r1 = u1;
    r2 = u2;
    c0 = i0;
    c1 = i1;
    c2 = i2;
    c3 = i3;
    c4 = i4;
}
