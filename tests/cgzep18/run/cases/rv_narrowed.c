/* expect r0=121 r1=31 r2=0 r3=6 r4=98 r5=-5 r6=14 r7=19632 r8=448 r9=22000 r10=-98 r11=254 */
/* Products, quotients and remainders of narrowed and converted computed
   operands, and shifts by a constant of at least the width. */
volatile unsigned int w0 = 0x1234, w1 = 0xFF03;
volatile unsigned long l0 = 0x12345678UL, l1 = 0x0000FF07UL;
volatile signed char c0 = -7, c1 = 3;
volatile unsigned char u0 = 11, u1 = 250;
volatile unsigned char r0, r1, r2, r3, r4;
volatile signed char r5, r6;
volatile unsigned int r7, r8, r9;
volatile int r10;
volatile unsigned long r11;

void main(void)
{
    /* products, quotients and remainders of narrowed computed operands */
    r0 = (unsigned char)((unsigned char)(w0 + w1) * (unsigned char)(l0 >> 3));
    r1 = (unsigned char)((unsigned char)(l0 ^ l1) / (unsigned char)((w1 & 7) + 1));
    r2 = (unsigned char)((unsigned char)(w0 * w1) % (unsigned char)((u0 & 15) + 1));
    r3 = (unsigned char)((unsigned long)(l0 + l1) * (unsigned long)u1);
    r4 = (unsigned char)((unsigned char)(u0 * u1) * (unsigned char)(u1 - u0));
    r5 = (signed char)((signed char)(c0 * c1) / (signed char)((c1 & 3) + 1));
    r6 = (signed char)((signed char)(w0 >> 4) % (signed char)((signed char)(c0 * c1) | 1));
    r7 = (unsigned int)((unsigned int)(l0 >> 8) * (unsigned int)(l1 + 1));
    r8 = (unsigned int)((unsigned int)(l0 % 1000UL) / (unsigned int)((unsigned int)(w0 * 3) % 7 + 1));
    r9 = (unsigned int)((unsigned int)(u0 * 2) * (unsigned int)(u1 * 4));
    r10 = (int)((int)(signed char)c0 * 2 + (int)((signed char)(c0 * c1) * 4));
    /* shifts by a constant of at least the width, of narrowed values */
    r11 = (unsigned long)((unsigned char)((signed char)c0 >> 11) + (unsigned char)((unsigned char)u1 >> 9)
                          + (unsigned long)((unsigned char)(u0 << 9)) + (unsigned long)((long)(int)w1 >> 17));
}
