/* expect r0=44 r1=0x2468 r2=0x12345678 r3=45 r4=0x1236 r5=7 r6=-3 r7=0x0FF7 */
/* A byte parameter in W, 2- and 4-byte parameters and results, f(g(x)),
   a call inside an argument of another call. */
volatile unsigned char r0, r3;
volatile unsigned int r1, r4, r5;
volatile unsigned long r2;
volatile unsigned int r7;
volatile int r6;

volatile unsigned char v43 = 43;
volatile unsigned int v1234 = 0x1234;
volatile unsigned long l1 = 0x12340000, l2 = 0x5678;
volatile int m5 = -5;

unsigned char inc(unsigned char x)
{
    return x + 1;
}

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

unsigned int acc;

/* W and two parameters in memory */
unsigned int pick(unsigned char w, unsigned int a, unsigned int b)
{
    acc = w;
    acc += a;
    acc -= b;
    return acc;
}

void main(void)
{
    r0 = inc(v43);
    r1 = twice(v1234);
    r2 = lsum(l1, l2);
    r3 = inc(inc(v43));
    r4 = add(v1234, inc(1));
    r5 = add(twice(2), inc(2));
    r6 = plus2(m5);
    r7 = pick(7, 0x1000, 0x10);
}
