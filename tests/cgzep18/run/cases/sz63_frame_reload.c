/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --stack=reentrant --opt=space */
/* expect w0=1 w1=0 w2=32767 w3=-32768 w4=129 w5=256 l0=-2147483647 l1=1 l2=32768 l3=-65535
   b0=129 b1=0 p0=11 v0=101 q0=-6 q1=-16385 m0=-1 m1=65536 */
/* A value stored into an auto and read back at once: a call's int or
   long, a product, a quotient, a byte; an auto written through a pointer
   between, and a volatile auto, which must be read again. Edge values at
   the sign and carry of each byte. */
volatile int w0, w1, w2, w3, w4, w5, q0, q1, p0, v0;
volatile long l0, l1, l2, l3, m0, m1;
volatile unsigned char b0, b1;
volatile int vi = -7;
volatile long vl = 0x7fffffffL;

int inc(int a) { return a + 1; }
long incl(long a) { return a + 1; }
unsigned char incb(unsigned char a) { return (unsigned char)(a + 1); }

int word_plus(int a)
{
    int r;
    r = inc(a);
    return r + 1;
}

long long_plus(long a)
{
    long r;
    r = incl(a);
    return r + 1;
}

unsigned char byte_plus(unsigned char a)
{
    unsigned char r;
    r = incb(a);
    return (unsigned char)(r + 1);
}

int quotient(int a, int b)
{
    int r;
    r = a / b;
    return r - 1;
}

long product(long a, long b)
{
    long r;
    r = a * b;
    return r - 1;
}

int through_pointer(int a)
{
    int r, *p = &r;
    r = inc(a);
    *p += 5;
    return r;
}

int volatile_auto(int a)
{
    volatile int r;
    r = inc(a);
    return r;
}

void main(void)
{
    w0 = word_plus(-1);
    w1 = word_plus(-2);
    w2 = word_plus(0x7ffd);
    w3 = word_plus(0x7ffe);
    w4 = word_plus(0x7f);
    w5 = word_plus(0xfe);
    l0 = long_plus(vl);
    l1 = long_plus(-1);
    l2 = long_plus(0x7ffe);
    l3 = long_plus(-0x10001L);
    b0 = byte_plus(0x7f);
    b1 = byte_plus(0xfe);
    q0 = quotient(vi * 7, 7) + 2;
    q1 = quotient(-32767 - 1, 2 + vi + 7);
    m0 = product(0, vl);
    m1 = product(0x101L, 0xffL) + 2;
    p0 = through_pointer(5);
    v0 = volatile_auto(100);
}
