/* expect r0=-3 r1=1 r2=0x80000000 r3=-128 r4=0x34 r5=0x0000FFFF r6=0xA5C3 r7=0x8000
   v0=0x0001 v1=0x0002 v2=0x0100 v3=0x4000 v4=0x8000 n0=-16 n1=-1 n2=0x3F */
/* Shifts by constants and by variable counts, conversions. */
volatile int r0;
volatile unsigned char r1;
volatile unsigned long r2;
volatile int r3;
volatile unsigned char r4;
volatile long r5;
volatile unsigned int r6, r7;
volatile unsigned int v0, v1, v2, v3, v4;
volatile int n0, n1;
volatile unsigned char n2;

volatile int minus5 = -5;
volatile unsigned char x80 = 0x80;
volatile long one = 1;
volatile unsigned char sc = 0x80;
volatile unsigned int w = 0x1234;
volatile unsigned int ffff = 0xFFFF;
volatile unsigned int pattern = 0xA5C3;
volatile unsigned int bit = 1;
volatile unsigned char count0 = 0, count1 = 1, count8 = 8, count14 = 14, count15 = 15;
volatile int minus64 = -64;
volatile unsigned char c7f = 0xFC;

void main(void)
{
    r0 = minus5 >> 1;
    r1 = x80 >> 7;
    r2 = one << 31;
    r3 = (int)(signed char)sc;
    r4 = (unsigned char)w;
    r5 = (long)ffff;
    r6 = pattern << 0;
    r7 = bit << 15;
    v0 = bit << count0;
    v1 = bit << count1;
    v2 = bit << count8;
    v3 = bit << count14;
    v4 = bit << count15;
    n0 = minus64 >> 2;
    n1 = minus64 >> count15;
    n2 = c7f >> 2;
}
