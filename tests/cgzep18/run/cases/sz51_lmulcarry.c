/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=1 r1=1 r2=1 r3=1 r4=1 r5=1 */
/* 32-bit products whose partial sums carry out of the top byte on most
   rounds (large operands, both signs, ints widened to longs), summed as a
   controller sums its terms: the low half stays exact. */
volatile long va = -1L, vb = 0x7FFFFFFFL, vc = (long)0x80000000UL, vd = 0x12345678L;
volatile int vi = -32768, vj = 32767, vk = -1;
volatile unsigned long vu = 0xFFFFFFFFUL, vw = 0xDEADBEEFUL;
volatile unsigned char r0, r1, r2, r3, r4, r5;

void main(void)
{
    long a = va, b = vb, c = vc, d = vd;
    int i = vi, j = vj, k = vk;
    unsigned long u = vu, w = vw;
    r0 = a * a == 1L && a * b == -0x7FFFFFFFL && b * b == 1L;
    r1 = c * a == (long)0x80000000UL && c * c == 0L && d * a == -0x12345678L;
    r2 = u * u == 1UL && u * w == 0x21524111UL && w * w == 0x216DA321UL;
    r3 = (long)i * i == 0x40000000L && (long)i * j == -1073709056L && (long)k * i == 32768L;
    r4 = (unsigned long)((long)j * d) == 0x1907A988UL && (unsigned long)((long)i * d) == 0xD4C40000UL;
    r5 = (unsigned long)((long)i * j + (long)j * b + (long)k * c) == 0xC0000001UL;
}
