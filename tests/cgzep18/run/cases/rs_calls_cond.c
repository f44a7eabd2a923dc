/* expect r0=7 r1=12 r2=1 r3=0 r4=30 r5=9 r6=-58 r7=6 */
/* options --stack=reentrant */
/* Calls of reentrant functions evaluated only under a condition (?:, &&
   and ||, each branch saving and restoring the temporaries live across
   its call on its own), as indexes of global and frame arrays, and
   under compound assignments to the frame. */
volatile int r0, r1, r2, r3, r4, r5, r6, r7;
volatile int in5 = 5, in3 = 3, in0 = 0;
int tab[4] = {10, 20, 30, 40};
int f(int a) { return a + 1; }
int g(int b) { return (b << 3) + ((b ^ 5) | (b & 3)); }

int cond(int n)
{
    int k, a[3];
    a[0] = 1; a[1] = 2; a[2] = 4;
    k = n ? f(n) : g(n);
    k += a[f(n) - n] * 10;
    k += f(n) - n;
    if (n > 1 && f(n) == n + 1)
        k = k + 1;
    if (n == 0 || g(n) > 100)
        k = k - 100;
    return k;
}

void main(void)
{
    r0 = in5 > 3 ? f(in5) + 1 : g(in5);       /* 7 */
    r1 = (in0 ? g(1) : f(in5)) * 2;           /* 12 */
    r2 = in5 && f(in0) == 1;                  /* 1 */
    r3 = in0 && f(in5);                       /* 0 */
    r4 = tab[f(1)] ;                          /* 30 */
    r5 = tab[f(0)] - f(10);                   /* 20 - 11 */
    r6 = cond(in3) + cond(0) - 20 + 10;       /* 26 + (5 + 20 + 1 - 100) - 10 */
    r7 = f(in5);
}
