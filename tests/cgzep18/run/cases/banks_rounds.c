/* expect r0=19 r1=29 r2=7 r3=63 r4=6999 r5=43 r6=37 r7=1096 */
/* Globals spread over several banks, written and read by functions that
   leave different banks selected on their paths out, called from loops,
   from both arms of a branch and from each other: each result is only
   right if the bank selected after every call and join is the one the
   code assumed. */
unsigned char pa[200];
unsigned char pb[200];
unsigned char pc[200];
int pd[100];
/* The scalars live in the arrays, so that each one is banked. */
#define a1 pa[190]
#define a2 pa[191]
#define b1 pb[190]
#define b2 pb[191]
#define c1 pc[190]
#define c2 pc[191]
#define d1 pd[90]
#define d2 pd[91]
volatile unsigned char sel = 3, lim = 7, zero = 0;
volatile int r0, r1, r2, r3, r4, r5, r6, r7;

/* Ends in a's bank or in c's bank, by path. */
void touch(unsigned char k)
{
    if (k & 1)
        a1 += k;
    else
        c1 += k;
}

/* Always ends in b's bank. */
unsigned char getb(void)
{
    b2++;
    return b1;
}

/* Calls the others: its exit bank depends on the last callee's path. */
void mix(unsigned char k)
{
    c2 = getb() + k;
    touch(k);
}

unsigned char depth(unsigned char n)
{
    unsigned char r = a2;
    while (n) {
        d1 += n;
        n--;
        r++;
    }
    return r;
}

void main(void)
{
    unsigned char i, s;
    int t;

    a1 = 1; a2 = 2; b1 = 3; b2 = 0; c1 = 5; c2 = 0; d1 = 0; d2 = -1;
    pa[199] = 10; pb[199] = 20; pc[199] = 30; pd[99] = 1000;

    s = 0;
    for (i = 0; i < lim; i++) {
        touch(i);
        s += b1;
        mix(i);
        s += c2;
        if (i == sel)
            pb[i] = a1;
        else
            pc[i] = c1;
        d2 += pd[99];
    }
    r0 = a1;
    r1 = c1;
    r2 = b2;
    r3 = s;
    r4 = d2;
    r5 = pb[3] + pc[0] + pc[6] + pb[0];
    t = depth(lim);
    r6 = t + d1;
    if (zero)
        touch(1);
    else
        mix(2);
    r7 = c1 + c2 + pa[199] + pb[199] + pc[199] + pd[99];
}
