/* A volatile index that the interrupt steps read for each element
   access: the second read must not reuse the address of the first, so
   some pairs of reads one after the other see two indexes. */
/* interrupts high=31 */
/* options */
/* options --stack=hybrid */
/* expect r0=1 r1=1 r2=1 */
volatile unsigned char ui;
volatile unsigned char si;
unsigned char bytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
int words[8] = {0, 1, 2, 3, 4, 5, 6, 7};
volatile unsigned char r0, r1, r2;

void __interrupt(high_priority) isr(void)
{
    ui = (unsigned char)((ui + 1) & 7);
    si = (unsigned char)((si + 3) & 7);
}

void main(void)
{
    unsigned int k;
    unsigned char seenb = 0, seenw = 0, seens = 0;
    asm("bsf intcon,7,c");
    for (k = 0; k < 400; k++) {
        unsigned char a = bytes[ui];
        unsigned char b = bytes[ui];
        int c = words[ui];
        int d = words[ui];
        unsigned char e;
        bytes[si] = 9;
        e = bytes[si];
        bytes[e & 7] = (unsigned char)(e & 7);
        if (a != b)
            seenb = 1;
        if (c != d)
            seenw = 1;
        if (e != 9)
            seens = 1;
    }
    r0 = seenb;
    r1 = seenw;
    r2 = seens;
}
