/* expect r0=444 r1=0 r2=12 r3=867503 */
/* options --stack=hybrid */
/* The hybrid stack: the recursive function keeps its frame on the
   software stack, the others stay on the compiled stack; frame
   operands in expressions, a frame array, and a call of a compiled
   function with frame arguments. */
volatile int r0, r1, r2;
volatile long r3;
volatile int in6 = 6, in5 = 5;

int twice(int v)
{
    return v + v;
}

int tri(int n)
{
    int t[3];
    int k;
    if (n == 0)
        return 0;
    t[0] = n;
    t[1] = n << 2;
    k = n & 1;
    t[2] = t[k] ^ 0x55;
    k = tri(n - 1);
    k += twice(n);
    return k + (t[2] - t[1]);
}

long lmix(long a, unsigned char s)
{
    long x, y;
    x = a >> s;
    x |= a << 3;
    y = (long)s * 7;
    x -= y;
    if (x > a)
        x = x - a;
    return x;
}

void main(void)
{
    r0 = tri(in6);
    r1 = tri(in5 - 5);
    r2 = twice(in6);
    r3 = lmix(123456, (unsigned char)in5);
}
