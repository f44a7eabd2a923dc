/* warnings allowed */
/* expect r0=1234 r1=-67 r2=36 r3=15 */
/* options */
/* options --stack=hybrid */
/* Functions that nothing calls, kept at the lower optimisation level with
   their frames: one multiplies (a library routine only it calls) and calls
   a helper that only it calls and a function that main calls too. main's
   locals stay intact around its own calls of that shared function. */
volatile int r0, r1, r2, r3;
volatile int seed = 9;

int shared(int a, int b)
{
    int t = a * 3 - b;
    return t + (a ^ b);
}

static int helper(int q)
{
    int h = q + seed;
    return h * h;
}

int unused(int i, int j)
{
    long k = (long)i * j;
    int m = helper(i) + shared(j, i);
    r0 = (int)(k / 7) + m;
    return m - i;
}

void unused2(void)
{
    r3 = unused(seed, 4);
}

void main(void)
{
    int x = seed + 1, y = -seed, z;
    z = shared(x, y);
    r0 = 1234;
    r1 = y * 8 + 5;
    r2 = z;
    r3 = x + 5;
}
