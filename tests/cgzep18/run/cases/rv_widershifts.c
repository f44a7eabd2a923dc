/* expect r0=-1 r1=0 r2=-33161216 r3=1 r4=-1 r5=0 r6=0 r7=-253 r8=1044528 r9=0 r10=0 r11=0 r12=0 */
/* Shifts of widened operands: done narrow only for a constant count inside
   the narrow type (17 of a widened int is the sign, of an unsigned one 0). */
volatile unsigned int w1 = 0xFF03;
volatile unsigned char n = 17, m = 3;
volatile long r0, r1, r2, r3, r4, r5, r6, r7, r8;
volatile unsigned int r9, r10, r12;
volatile unsigned char r11;
void main(void)
{
    r0 = (long)(int)w1 >> 17;
    r1 = (long)(unsigned long)w1 >> 17;
    r2 = (long)(int)w1 << 17;
    r3 = (long)((unsigned long)w1 >> 15);
    r4 = (long)(int)w1 >> n;
    r5 = (long)((unsigned long)w1 >> n);
    r6 = (long)(unsigned char)((unsigned char)w1 >> 9);
    r7 = (long)(int)w1 >> (n - 17);
    r8 = (long)((unsigned long)w1 << 4);
    r9 = (unsigned int)((unsigned long)w1 >> 16);
    /* kept wide when narrowed afterwards: all the bits shift out */
    r10 = (unsigned int)((unsigned long)w1 << 22);
    r11 = (unsigned char)(w1 << 9);
    r12 = (unsigned int)((unsigned long)(long)(int)w1 << ((long)-3921418L & 31)); /* 22 */
}
