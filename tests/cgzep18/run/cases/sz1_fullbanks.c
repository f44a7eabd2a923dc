/* expect r0=0x5A r1=0xA5 r2=0x3C r3=0x81 r4=0x7E01 r5=0x1234 r6=0x0100 r7=0x89ABCDEF r8=0x01020304 r9=0x00010000 r10=0xC3 r11=0x96 r12=0xFE */
/* Arrays that fill a bank (256 bytes of 1-, 2- and 4-byte elements) or
   nearly so (129 bytes: the offset type turns unsigned), at their first and
   last elements and across the middle, through unsigned and signed byte
   and int indexes, read, written and updated in place. */
unsigned char b256[256];
int w128[128];
long l64[64];
unsigned char b129[129];
volatile unsigned char ui;
volatile signed char si;
volatile int ii;
volatile unsigned char r0, r1, r2, r3, r10, r11, r12;
volatile int r4, r5, r6;
volatile long r7, r8, r9;

void main(void)
{
    ui = 255;
    b256[ui] = 0x5A;
    r0 = b256[255];
    ui = 0;
    b256[ui] = 0xA5;
    r1 = b256[0];
    ii = 128;
    b256[ii] = 0x3C;
    r2 = b256[128];
    si = 127;
    b256[si] = 0x80;
    b256[si] |= 1;
    r3 = b256[127];

    ui = 127;
    w128[ui] = 0x7E00;
    w128[ui] += 1;
    r4 = w128[127];
    ii = 64;
    w128[ii] = 0x1234;
    r5 = w128[64];
    si = 0;
    w128[si] = 0x00FF;
    w128[si]++;
    r6 = w128[0];

    ui = 63;
    l64[ui] = (long)0x89ABCDEF;
    r7 = l64[63];
    ii = 32;
    l64[ii] = 0x01020304;
    r8 = l64[32];
    si = 0;
    l64[si] = 0xFFFF;
    l64[si] += 1;
    r9 = l64[0];

    ui = 128;
    b129[ui] = 0xC3;
    r10 = b129[128];
    ii = 127;
    b129[ii] = 0x96;
    r11 = b129[127];
    ui = 0;
    b129[ui] = 0xFE;
    r12 = b129[0];
}
