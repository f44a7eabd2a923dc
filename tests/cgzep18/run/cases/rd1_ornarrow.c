/* expect r0=-989690614 r1=130305 r2=511 r3=23 r4=255 r5=19088751 */
/* An unsigned char under "|" or "^" with a constant: the value is as
   narrow as the char only when the constant is too. */
volatile unsigned char va = 0xFE, vb = 4, vx = 0xFF, vy = 0xFF;
volatile long vg = -14512882L;
volatile long r0;
volatile unsigned long r1, r5;
volatile unsigned int r2, r3, r4;
void main(void)
{
    unsigned char a = va, b = vb, x = vx, y = vy;
    long g = vg;
    r0 = g & (-980699232L | (long)(unsigned char)(a ^ b));
    r1 = ((unsigned long)x | 0x100UL) * (unsigned long)y;
    r2 = ((unsigned int)x ^ 0x300u) / 2u;
    r3 = ((unsigned int)x ^ 0x8000u) % 1000u;
    r4 = ((unsigned int)x | 0x40u) & 0xFFu;
    r5 = (0x12345600UL | (unsigned long)x) >> 4;
}
