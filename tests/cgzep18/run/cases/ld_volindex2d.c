/* A volatile row and column that the interrupt steps, read for each
   element access of a 2-D table: the second access must not reuse the
   address of the first. */
/* interrupts high=29 */
/* options */
/* options --stack=hybrid */
/* expect r0=1 r1=1 r2=1 */
volatile unsigned char vr, vc;
unsigned char tb[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}};
int tw[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}};
volatile unsigned char r0, r1, r2;
unsigned char ga, gb;
int gc, gd;

void __interrupt(high_priority) isr(void)
{
    vr = (unsigned char)((vr + 1) & 3);
    vc = (unsigned char)((vc + 3) & 3);
}

void main(void)
{
    unsigned int k;
    unsigned char seenb = 0, seenw = 0, seenc = 0;
    asm("bsf intcon,7,c");
    for (k = 0; k < 400; k++) {
        ga = tb[vr][vc];
        gb = tb[vr][vc];
        gc = tw[vr][vc];
        gd = tw[vr][vc];
        tw[vr][vc] = tw[vc][vr];
        if (ga != gb)
            seenb = 1;
        if (gc != gd)
            seenw = 1;
        if (tw[1][2] != 6 || tw[2][1] != 9)
            seenc = 1;
    }
    r0 = seenb;
    r1 = seenw;
    r2 = seenc;
}
