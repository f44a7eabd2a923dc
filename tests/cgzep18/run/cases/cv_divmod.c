/* expect r0=1234 r1=5 r2=-1234 r3=-5 r4=74632 r5=3 r6=-123456 r7=-7 r8=123 r9=2 r10=-12
   r11=9 r12=0x2468 r13=-246 r14=43 r15=1 r16=8 r17=3 r18=4660 r19=0x9515 r20=202 r21=9
   r22=1334 r23=0x1000081 r24=0xFFFFFEFF r25=0x1003E r26=0xFB */
/* x *= k, x /= k and x %= k on every size, signed and unsigned, with a
   constant and with a variable; and on an element. */
volatile unsigned int r0, r1, r12, r18, r19;
volatile int r2, r3, r13;
volatile unsigned long r4, r5;
volatile long r6, r7;
volatile unsigned short long r8, r9;
volatile short long r10, r11;
volatile unsigned char r14, r15, r16, r17, r20, r21;

volatile unsigned int u = 12345, ten = 10;
volatile int s = -12345;
volatile unsigned long lu = 0xB6359;
volatile long ls = -1234567;
volatile unsigned short long tu = 1230;
volatile short long ts = -123;
volatile unsigned char bu = 130, three = 3;
volatile unsigned int r22;
volatile unsigned long r23, r24, r25;
volatile unsigned char r26;
volatile signed char sneg = -5;
unsigned char plus2(unsigned char x) { return x + 2; }
unsigned int cells[3] = {0x1234, 9999, 34567};
unsigned char bcells[2] = {101, 7};

void main(void)
{
    unsigned int a;
    int b;
    unsigned long c;
    long d;
    unsigned short long e;
    short long f;
    unsigned char g;
    unsigned char i;

    a = u;
    a /= 10;
    r0 = a;
    a = u;
    a %= ten;
    r1 = a;
    b = s;
    b /= 10;
    r2 = b;
    b = s;
    b %= 10;
    r3 = b;
    c = lu;
    c /= 10;
    r4 = c;
    c = lu;
    c %= 7;
    r5 = c;
    d = ls;
    d /= 10;
    r6 = d;
    d = ls;
    d %= 10;
    r7 = d;
    e = tu;
    e /= ten;
    r8 = e;
    e = tu;
    e %= 4;
    r9 = e;
    f = ts;
    f /= 10;
    r10 = f;
    f = tu;
    f %= 11;
    r11 = f;
    a = cells[0];
    a *= 2;
    r12 = a;
    b = s;
    b = 123;
    b *= -2;
    r13 = b;
    g = bu;
    g /= 3;
    r14 = g;
    g = bu;
    g %= three;
    r15 = g;
    g = 2;
    g *= 4;
    r16 = g;
    i = 1;
    cells[i] /= 3333;
    r17 = cells[1];
    i = 0;
    cells[i] %= 10000;
    r18 = cells[0];
    i = 2;
    cells[i] *= 3;
    r19 = cells[2];
    i = 0;
    bcells[i] *= 2;
    r20 = bcells[0];
    i = 1;
    bcells[i] %= 10;
    bcells[i] += 2;
    r21 = bcells[1];
    /* a call's result and narrower operands added in */
    a = 100;
    a += u / ten;
    r22 = a;
    c = 0xFFFFFF;
    c += bu + 0;
    r23 = c;
    c = 0;
    c += sneg;
    c -= 0xFC;
    r24 = c;
    c = 0x10000;
    c += plus2(60);
    r25 = c;
    g = 0xFF;
    g ^= plus2(2);
    r26 = g;
}
