/* expect r13=363636364 r14=7 r15=5788712 */
/* ?:, && and || as values inside unsigned 32-bit quotients, remainders and
   products, and a product of them as the operand of a remainder. */
volatile unsigned char u8a = 200;
volatile unsigned long u32a = 4000000007UL, u32b = 12345UL;
volatile unsigned long r13, r14, r15;

void main(void)
{
    r13 = (unsigned long)((unsigned long)(u32a > u32b ? u32a : u32b) / (unsigned long)((u32b & 15) + (u32a != 0 && u32b != 0) + 1));
    r14 = (unsigned long)((unsigned long)(u32a % (unsigned long)(u32a > u32b ? 100000UL : 3UL)) * (unsigned long)(u32a || u32b));
    r15 = (unsigned long)(u32a / (unsigned long)(((unsigned long)(u32b > 5 ? u32b : 5) * (unsigned long)((u8a != 0) + 1)) % 1000UL + 1));
}
