/* expect r0=64 r1=63 r2=0 r3=255 r4=65 r5=-56 r6=0x2E r7=1 r8=44 r9=0 */
/* A constant less a byte: the wraps at 0 and 255, a signed byte, the
   difference used as an index and as an argument, and 0 less a byte. */
volatile unsigned char in[5] = { 0, 1, 64, 65, 255 };
volatile signed char sc = -100;
volatile unsigned char three = 3, zero = 0;
volatile unsigned char r0, r1, r2, r3, r4, r6, r7, r8, r9;
volatile signed char r5;
unsigned char table[8] = { 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31 };
unsigned char seen;

void take(unsigned char x) { seen = x; }

unsigned char flip(unsigned char i)
{
    if (i & 1)
        i = (unsigned char)(64 - i);
    return i;
}

void main(void)
{
    unsigned char k;
    r0 = (unsigned char)(64 - in[0]);
    r1 = (unsigned char)(64 - in[1]);
    r2 = (unsigned char)(64 - in[2]);
    r3 = flip(in[3]);
    r4 = (unsigned char)(64 - in[4]);
    r5 = (signed char)(100 - sc);
    k = (unsigned char)(7 - three);
    r6 = table[k];
    k = three;
    take((unsigned char)(4 - k));
    r7 = seen;
    r8 = (unsigned char)(300 - in[4] - 1);
    r9 = (unsigned char)(0 - zero);
}
