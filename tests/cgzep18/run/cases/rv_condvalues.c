/* expect r0=10 r1=-2 r2=2 r3=2 r4=73 r5=3702 r6=-75 r7=600 r8=15000 r9=7 */
/* ?:, && and || as values inside 8- and 16-bit products, quotients and
   remainders: they call the run-time routines, the value an argument. */
volatile signed char a8 = -5, b8 = 9;
volatile unsigned char u8a = 200, u8b = 7;
volatile int a16 = -300, b16 = 1234;
volatile unsigned int u16a = 60001u, u16b = 3;
volatile signed char r0, r1, r2;
volatile unsigned char r3, r4;
volatile int r5, r6, r7;
volatile unsigned int r8, r9;

void main(void)
{
    r0 = (signed char)((signed char)(a8 > b8 ? a8 : b8) * (signed char)58);
    r1 = (signed char)((signed char)(a8 < b8 ? a8 : b8) / (signed char)((a8 != 0 && b8 > 3) + 1));
    r2 = (signed char)((signed char)(a8 || b8) - (signed char)(a8 % (signed char)(b8 > 0 ? 4 : 3)));
    r3 = (unsigned char)((unsigned char)(u8a > u8b ? u8a : u8b) % (unsigned char)((u8b & 7) + (u8a != 0 && u8b != 0) + 1));
    r4 = (unsigned char)((unsigned char)(u8a && u8b) * (unsigned char)(u8a < u8b ? u8a : u8b) + (unsigned char)(u8a / (unsigned char)((u8a || u8b) + 2)));
    r5 = (int)((int)(a16 > b16 ? a16 : b16) * (int)(a16 != 0 && b16 >= a16 ? 3 : -7));
    r6 = (int)((int)(a16 < b16 ? a16 : b16) / (int)((b16 & 7) + (a16 < 0 || b16 < 0) + 1));
    r7 = (int)((int)(a16 % (int)((b16 != 0 && a16 < b16) + 5)) + (int)(a16 > 0 ? a16 : -a16) * 2);
    r8 = (unsigned int)((unsigned int)(u16a > u16b ? u16a : u16b) / (unsigned int)((u16b | (u16a != 0)) + 1));
    r9 = (unsigned int)((unsigned int)(u16a % (unsigned int)((u16a > u16b && u16b != 0) + 9)) * (unsigned int)(u16b ? 7 : 1));
}
