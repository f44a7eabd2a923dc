/* interrupts high=151 */
/* options */
/* options --stack=hybrid */
/* A compare of two blocks that main runs many times over while an
   interrupt runs the same walk in line: the walks of main's compare keep
   FSR0 and FSR2, the interrupt's must leave both as main had them. */
/* expect r0=0 r1=-15400 r2=1 r3=-5 */
volatile int r0, r1, r2, r3;
unsigned char a[6], b[6], ia[6], ib[6];
volatile unsigned char hits;
volatile int idiff;

int cmp(const unsigned char *x, const unsigned char *y, unsigned char n)
{
    const unsigned char *p = x, *q = y;
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

/* the same walk in the interrupt itself, which must keep FSR2 as main has it */
void __interrupt(high_priority) isr(void)
{
    unsigned char i, n;
    const unsigned char *p = ia, *q = ib;
    for (i = 0; i < 6; i++)
        ib[i] = ia[5 - i];
    idiff = 0;
    for (n = 6; n; n--, p++, q++)
        if (*p != *q) {
            idiff = *p - *q;
            break;
        }
    if (hits != 255)
        hits++;
}

int main(void)
{
    unsigned char i;
    int s = 0;
    for (i = 0; i < 6; i++) {
        a[i] = b[i] = (unsigned char)(i * 41);
        ia[i] = (unsigned char)(0x80 + i);
    }
    b[5] = 0x80;
    asm("bsf intcon,7,c");
    for (i = 0; i < 200; i++) {
        r0 += cmp(a, a, 6);
        s += cmp(b, a, 6);         /* at the last byte: 0x80 - 205 */
    }
    r1 = s;
    r2 = hits > 0;
    r3 = idiff;                    /* 0x80 - 0x85 */
    return 0;
}
