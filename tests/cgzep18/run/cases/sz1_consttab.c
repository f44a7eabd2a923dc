/* expect r0=0x11 r1=0xEE r2=0x3A r3=0x7F r4=0x80 r5=0xFF r6=0x2B r7=0x0302 r8=0xFEDC r9=0xC5 r10=0x5C r11=0x07 r12=0x64 */
/* Elements of const tables in program memory at byte indexes (unsigned,
   signed and computed ones), the first and the last element, a table of
   128 bytes (a signed offset) and one of 300 bytes (crossing a 256-byte
   page of program memory), 2-byte elements. */
const unsigned char small[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xEE};
const unsigned char t128[128] = {
    [0] = 0x3A, [64] = 0x2B, [126] = 0x7F, [127] = 0x80};
const unsigned char t300[300] = {
    [0] = 0xC5, [255] = 0x5C, [256] = 0x07, [299] = 0x64};
const int wt[4] = {0x0100, 0x0302, 0x0504, (int)0xFEDC};
volatile unsigned char ui;
volatile signed char si;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r9, r10, r11, r12;
volatile int r7, r8;

static unsigned char at300(unsigned char i) { return t300[i]; }
static unsigned char at300w(unsigned int i) { return t300[i]; }

void main(void)
{
    unsigned char k;
    ui = 0;
    r0 = small[ui];
    si = 7;
    r1 = small[si];
    si = 0;
    r2 = t128[si];
    ui = 126;
    r3 = t128[ui];
    si = 127;
    r4 = t128[si];
    k = ui;
    r5 = (unsigned char)(t128[(unsigned char)(k + 1)] | t128[(signed char)(k - 62)] | 0x54);
    si = 64;
    r6 = t128[si];
    ui = 1;
    r7 = wt[ui];
    si = 3;
    r8 = wt[si];
    r9 = at300(0);
    r10 = at300(255);
    r11 = at300w(256);
    r12 = at300w(299);
}
