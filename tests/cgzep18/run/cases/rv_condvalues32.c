/* expect r10=233331 r11=-33374 r12=-123 */
/* ?:, && and || as values inside signed 32-bit products, quotients and
   remainders: they call the run-time routines, the value an argument. */
volatile long a32 = -100123L, b32 = 77777L;
volatile long r10, r11, r12;

void main(void)
{
    r10 = (long)((long)(a32 > b32 ? a32 : b32) * (long)((a32 < 0 && b32 > 0) + 2));
    r11 = (long)((long)(a32 < b32 ? a32 : b32) / (long)((b32 & 7) + (a32 != 0 || b32 != 0) + 1));
    r12 = (long)((long)(a32 % (long)(a32 < b32 ? 1000 : 7)) - (long)(a32 > b32));
}
