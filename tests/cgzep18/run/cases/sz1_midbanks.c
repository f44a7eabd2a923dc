/* expect r0=0x5A r1=0xA5 r2=0x3C r3=0x81 r4=0x7E01 r5=0x96 r6=0xC3 r7=0x0102 */
/* Arrays of 128 bytes (the offset type is a signed byte) and of 200 bytes
   (an int offset) in banks of their own, an int array placed at the top of
   bank 0 (its last element ends the bank) and a byte array in the access
   bank: the first and last elements at unsigned, signed and int indexes,
   updated in place too. */
unsigned char b128[128];
unsigned char b200[200];
int w64[64];
unsigned char b56[56];
volatile unsigned char ui;
volatile signed char si;
volatile int ii;
volatile unsigned char r0, r1, r2, r3, r5, r6;
volatile int r4, r7;

void main(void)
{
    ui = 127;
    b128[ui] = 0x5A;
    r0 = b128[127];
    si = 0;
    b128[si] = 0xA5;
    r1 = b128[0];
    ii = 199;
    b200[ii] = 0x3C;
    r2 = b200[199];
    ui = 199;
    b200[ui] = 0x80;
    b200[ui] |= 1;
    r3 = b200[199];
    si = 63;
    w64[si] = 0x7E00;
    w64[si] += 1;
    r4 = w64[63];
    ui = 55;
    b56[ui] = 0x96;
    r5 = b56[55];
    si = 55;
    b56[si] ^= 0x55;
    r6 = b56[55];
    ii = 0;
    w64[ii] = 0x00FF;
    w64[ii] += 3;
    r7 = w64[0];
}
