/* expect r0=10 r1=0x3C r2=-300 r3=-1 r4=6 r5=0x12345678 r6=255 r7=3 r8=0x7FFF */
/* Autos and parameters that only their own function names: copies of call
   results into them, stores that nothing reads again, a parameter in W that
   is never read; and those that must stay: an auto whose address a callee
   writes through, an array indexed at run time, one read after a loop. */
volatile unsigned char r0, r1, r4, r6, r7;
volatile int r2, r3, r8;
volatile long r5;

unsigned char hits;
volatile unsigned char idx = 2, n = 3;
volatile long big = 0x12345678;
volatile int wide = -150;

void add9(unsigned char *p)
{
    *p += 9;
}

unsigned char through(void)
{
    unsigned char t = 1;
    add9(&t);
    return t;
}

unsigned char indexed(unsigned char i)
{
    unsigned char a[3];
    a[0] = 0x0F;
    a[1] = 0x1E;
    a[2] = 0x3C;
    return a[i];
}

int twice(int v)
{
    int d = v + v;
    return d;
}

void unused(unsigned char x)
{
    hits++;
}

int copied(void)
{
    long y = big;
    int lo = (int)y;
    int sh = lo >> 15;
    return sh - 1;
}

unsigned char looped(unsigned char k)
{
    unsigned char keep = k + 4;
    unsigned char i, s = 0;
    for (i = 0; i < n; i++)
        s += i;
    return keep + s - 4;
}

long passthrough(void)
{
    long v = big;
    return v;
}

unsigned char wrap(unsigned char a)
{
    unsigned char b = a - 1;
    return b;
}

int top(void)
{
    int m = 0x7FFE;
    m++;
    return m;
}

void main(void)
{
    r0 = through();
    r1 = indexed(idx);
    r2 = twice(wide);
    r3 = copied();
    unused(5);
    unused(6);
    r4 = looped(4) + hits - 3;
    r5 = passthrough();
    r6 = wrap(0);
    r7 = looped(0) + hits - 2;
    r8 = top();
}
