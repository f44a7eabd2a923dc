/* expect r0=7248 r1=60628 r2=29552 r3=1 */
/* interrupts high=397 */
/* options */
/* options --stack=hybrid */
/* Copy and fill loops that keep their pointers in fsr0 and fsr2 while an
   interrupt, every few dozen instructions, walks pointers of its own
   through the same registers. */
unsigned char src[40], dst[40], log[16];
unsigned char *lp;
volatile unsigned char ticks;
volatile unsigned int r0, r1, r2, r3;

void __interrupt(high_priority) isr(void)
{
    unsigned char *p = log, *q = log + 8;
    unsigned char n = 8;
    while (n--)
        *q++ = *p++ + 1;
    ticks++;
}

void copy(unsigned char *d, const unsigned char *s, unsigned char n)
{
    while (n--)
        *d++ = *s++;
}

void fill(unsigned char *d, unsigned char n, unsigned char v)
{
    while (n--)
        *d++ = v++;
}

unsigned int sum(const unsigned char *p, unsigned char n)
{
    unsigned int s = 0;
    while (n--)
        s = (unsigned int)(s * 5u + *p++);
    return s;
}

void main(void)
{
    unsigned char k;
    unsigned int a = 0;
    asm("bsf intcon,7,c");
    for (k = 0; k < 20; k++) {
        fill(src, 40, k);
        copy(dst, src, 40);
        a = (unsigned int)(a * 3u + sum(dst, 40));
    }
    r0 = a;
    r1 = sum(src, 40);
    r2 = sum(dst + 3, 37);
    r3 = ticks > 10;
}
