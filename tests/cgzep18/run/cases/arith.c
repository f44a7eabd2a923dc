/* expect r0=44 r1=127 r2=0x8000 r3=0x22222221 r4=0xF0F0 r5=0x800000 r6=-5 r7=0x7F */
/* + - ~ and unary minus at the ends of each type's range. */
volatile unsigned char r0;
volatile signed char r1;
volatile unsigned int r2;
volatile unsigned long r3;
volatile unsigned int r4;
volatile unsigned short long r5;
volatile int r6;
volatile unsigned char r7;

volatile unsigned char a = 200, b = 100;
volatile signed char c = -128;
volatile unsigned int i = 0x7FFF;
volatile unsigned long l = 0x12345678;
volatile unsigned int f = 0x0F0F;
volatile unsigned short long m = 0x7FFFFF;
volatile int five = 5;
volatile unsigned char mask = 0x80;

void main(void)
{
    r0 = a + b;
    r1 = c - 1;
    r2 = i + 1;
    r3 = l + 0x0FEDCBA9;
    r4 = ~f;
    r5 = m + 1;
    r6 = -five;
    r7 = ~mask;
}
