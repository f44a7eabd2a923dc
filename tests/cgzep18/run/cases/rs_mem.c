/* expect r0=40 r1=44 r2=20 r3=876 r4=-3 r5=7 r7=32838 r8=27 r9=68 */
/* options --stack=reentrant */
/* Arrays and pointers on the software stack: elements of a frame array
   at constant and variable indexes, a pointer held in a local and what
   it points at, a multiplication, division and remainder of frame
   operands through the run-time routines, and recursion. */
volatile int r0, r1, r2, r3, r4, r5, r6;
volatile long r7;
volatile unsigned char r8, r9;
volatile int g[4] = {10, 20, 30, 40};
volatile int in3 = 3, in7 = 7, inm9 = -9;

int sumsq(int n)
{
    int a[5];
    int i, s;
    for (i = 0; i < 5; i++)
        s = (i + n) * (i - 1), a[i] = s;
    s = 0;
    for (i = 0; i < 5; i++)
        s += a[i];
    return s + a[2];
}

unsigned char bytes(unsigned char k)
{
    unsigned char b[6];
    unsigned char i, t;
    for (i = 0; i < 6; i++) {
        t = i * k;
        b[i] = t;
    }
    t = b[k & 3] + b[5];
    b[1] ^= t;
    return b[1] + b[0];
}

int viaptr(int v)
{
    int x, y;
    int *p;
    x = 1;
    p = &x;
    *p = v;
    x += 4;
    p = &y;
    *p = x * 3;
    return *p + x;
}

int global(int i)
{
    volatile int *q;
    int t;
    q = &g[0];
    t = q[i] + g[i];
    t -= q[i + 1];
    return t;
}

int divmod(int a, int b)
{
    int q, m, p;
    q = a / b;
    m = a % b;
    p = a * b;
    return q * 100 + m * 10 + p;
}

long lfib(int n)
{
    long t;
    if (n < 2)
        return n;
    t = lfib(n - 1) ;
    t = t + lfib(n - 2);
    return t;
}

void main(void)
{
    r0 = sumsq(in3);
    r1 = viaptr(in7);
    r2 = global(in3 - 1);
    r3 = divmod(in7 * 10 + 3, in3);
    r4 = divmod(inm9 * 11, in7);
    r5 = divmod(in7, inm9);
    r7 = lfib(in7 * 3);
    r8 = bytes(in3);
    r9 = bytes(2);
    r7 *= 3;
    r3 /= in3;
    r4 %= in7;
    r9 *= r8;
}
