/* expect r0=249 r1=282 r2=-114 r3=3055 */
/* Functions generated again and again while the bank states settle over
   the program rounds: a leaf with a switch reached from callers that leave
   different banks selected, a middle function whose bank on exit depends on
   which arm ran, and callers of it from a loop and from straight-line code.
   Each result is only right if every path's code assumed the bank that the
   path before it left. */
unsigned char pa[200];
unsigned char pb[200];
unsigned char pc[200];
#define a1 pa[190]
#define b1 pb[190]
#define c1 pc[190]
volatile unsigned char sel = 2;
volatile int r0, r1, r2, r3;

unsigned char leaf(unsigned char k)
{
    switch (k & 3) {
    case 0:
        a1 += 1;
        break;
    case 1:
        b1 += 2;
        break;
    case 2:
        c1 += 3;
        break;
    default:
        a1 += 4;
        b1 += 5;
        break;
    }
    return (unsigned char)(a1 + b1 + c1);
}

unsigned char mid(unsigned char k)
{
    unsigned char v;
    if (k & 1) {
        b1 ^= 1;
        v = leaf(k);
    } else {
        c1 ^= 2;
        v = leaf((unsigned char)(k + 1));
    }
    return (unsigned char)(v + a1);
}

void top(void)
{
    unsigned char i;
    for (i = 0; i < 6; i++) {
        if (i == sel)
            a1 += 10;
        else
            c1 += 1;
        r0 += mid(i);
    }
}

int side(unsigned char k)
{
    b1 += k;
    return leaf(k) * 3 + c1;
}

int main(void)
{
    int t;
    top();
    t = side(3);
    r1 = t + mid(5);
    c1 = 7;
    t = mid(sel);
    r2 = t - side(0);
    r3 = a1 * 100 + b1 * 10 + c1;
    return 0;
}
