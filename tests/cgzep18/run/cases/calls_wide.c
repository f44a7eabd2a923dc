/* expect r1=0x2468 r2=0x12345678 r4=0x1240 r6=-3 r7=0x0FF8 r8=0x7FFF0001 */
/* Calls without byte parameters and without a call inside an argument
   (those are the calls case): 2- and 4-byte parameters and results, three
   parameters, a result stored and passed on. */
volatile unsigned int r1, r4, r7;
volatile unsigned long r2, r8;
volatile int r6;

volatile unsigned int v1234 = 0x1234;
volatile unsigned long l1 = 0x12340000, l2 = 0x5678;
volatile int m5 = -5;

unsigned int twice(unsigned int y)
{
    return y + y;
}

unsigned long lsum(unsigned long a, unsigned long b)
{
    return a + b;
}

unsigned int add(unsigned int a, unsigned int b)
{
    return a + b;
}

int plus2(int v)
{
    return v + 2;
}

unsigned int diff(unsigned int a, unsigned int b, unsigned int c)
{
    a -= b;
    return a - c;
}

unsigned long lnext(unsigned long x)
{
    return x + 1;
}

void main(void)
{
    r1 = twice(v1234);
    r2 = lsum(l1, l2);
    r4 = add(v1234, 12);
    r6 = plus2(m5);
    r7 = diff(0x1000, 0x0004, r1 - 0x2464);
    r8 = lsum(0x7FFF0000, 0);
    r8 = lnext(r8);
}
