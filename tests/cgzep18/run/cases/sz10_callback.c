/* options --stack=reentrant */
/* expect r0=132 r1=138 */
/* Recursion on the reentrant stack across 1834 bytes of pad: up's calls
   back to down, laid out before it, lie on both sides of the short call's
   backward reach (2048 bytes): the first ones become short, the later
   ones keep the long form. */
volatile int r0, r1;
volatile unsigned char k;

int up(int n);

int down(int n, int cheap)
{
    if (cheap)
        return n + k;
    if (n <= 0)
        return 0;
    return n + up(n - 1);
}

int up(int n)
{
    int s;
    asm("rept 917");
    asm("nop");
    asm("endm");
    if (n <= 0)
        return 0;
    s = down(1, 1); s += down(2, 1); s += down(3, 1); s += down(4, 1);
    s += down(5, 1); s += down(6, 1); s += down(7, 1); s += down(8, 1);
    return s + 2 * n + down(n - 1, 0);
}

void main(void)
{
    r0 = up(5);
    r1 = down(6, 0);
}
