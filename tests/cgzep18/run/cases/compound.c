/* expect r0=0x02 r1=-126 r2=0x0002 r3=-32766 r4=0x000002 r5=2 r6=0x00000002 r7=-2147483646
   x0=0x0F x1=-17 x2=0xFFF0 x3=0x7FF0 x4=0xFFFFF0 x5=0x7FFFF0 x6=0xFFFFFFF0 x7=0x7FFFFFF0 */
/* x += 3 and x ^= 0xFF on every size, signed and unsigned. */
volatile unsigned char r0 = 0xFF;
volatile signed char r1 = 127;
volatile unsigned int r2 = 0xFFFF;
volatile int r3 = 32767;
volatile unsigned short long r4 = 0xFFFFFF;
volatile short long r5 = -1;
volatile unsigned long r6 = 0xFFFFFFFF;
volatile long r7 = 2147483647;

volatile unsigned char x0 = 0xF0;
volatile signed char x1 = 0x10;
volatile unsigned int x2 = 0xFF0F;
volatile int x3 = 0x7F0F;
volatile unsigned short long x4 = 0xFFFF0F;
volatile short long x5 = 0x7FFF0F;
volatile unsigned long x6 = 0xFFFFFF0F;
volatile long x7 = 0x7FFFFF0F;

void main(void)
{
    r0 += 3;
    r1 += 3;
    r2 += 3;
    r3 += 3;
    r4 += 3;
    r5 += 3;
    r6 += 3;
    r7 += 3;
    x0 ^= 0xFF;
    x1 ^= 0xFF;
    x2 ^= 0xFF;
    x3 ^= 0xFF;
    x4 ^= 0xFF;
    x5 ^= 0xFF;
    x6 ^= 0xFF;
    x7 ^= 0xFF;
}
