/* options --float=32 --double=32 */
/* expect r0=1 r1=1 r2=1 r3=1 r4=1 r5=1 r6=1 r7=-123456 r8=-70000 r9=9000000 r10=-2147483647
   r11=3000000000 */
/* Longs and 3-byte integers to 32-bit floats and doubles, rounded to
   nearest-even: the results compared with constants, bit for bit; a float
   above 2^31 back to an unsigned long. */
volatile long sl = -123456, tie0 = 16777217, tie1 = 16777219, lmin = -2147483647;
volatile unsigned long ul = 3000000000UL, umax = 0xFFFFFFFF;
volatile short long st = -70000;
volatile unsigned short long ut = 9000000, utop = 0xFFFFFF;
volatile float f;
volatile double d;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6;
volatile long r7, r8, r9, r10;
volatile unsigned long r11;

void main(void)
{
    f = ul;
    r0 = f == 3000000000.0;
    r11 = (unsigned long)f;
    d = umax;
    r1 = d == 4294967296.0;
    f = tie0;
    r2 = f == 16777216.0;
    f = tie1;
    r3 = f == 16777220.0;
    d = utop;
    r4 = d == 16777215.0;
    f = lmin;
    r5 = f == -2147483648.0;
    d = st;
    r6 = d == -70000.0;
    f = sl;
    r7 = (long)f;
    f = st;
    r8 = (long)f;
    d = ut;
    r9 = (long)d;
    d = lmin + 1;
    r10 = (long)d + 1;
}
