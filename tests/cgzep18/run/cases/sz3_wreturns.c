/* expect r0=1 r1=5 r2=9 r3=40 r4=300 r5=6 r6=32 r7=0xA5 r8=0x7F r9=0x80 r10=3145728 r11=-2 */
/* Stores just before the return of functions whose value is not in W
   (void, int, long) and of those whose value is (a byte, a one-byte
   structure): loads of W that only the return would have passed on, early
   returns through the epilogue, and calls in tail position of either kind. */
volatile unsigned char r0, r1, r2, r3, r5, r6, r7, r8, r9;
volatile int r4, r11;
volatile long r10;

unsigned char acc, acc2, acc3, acc4;
signed char sacc = -1;

struct s1 {
    unsigned char a;
};

void bump(unsigned char x)
{
    acc += x;
}

void early(unsigned char x)
{
    if (x & 1) {
        acc2 = 5;
        return;
    }
    acc2 = x + 1;
}

unsigned char by_w(unsigned char x)
{
    acc3 += x;
    return acc3;
}

int sum16(unsigned char a, unsigned char b)
{
    int s = a + b;
    return s;
}

void tail(unsigned char x)
{
    bump(x);
}

unsigned char tail_w(unsigned char x)
{
    return by_w(x);
}

struct s1 mk(unsigned char x)
{
    struct s1 r;
    r.a = x ^ 0x5A;
    return r;
}

void pick(unsigned char c)
{
    acc4 = c ? 0x80 : 0x7F;
}

long lv(unsigned char x)
{
    return (long)x << 20;
}

void down(void)
{
    sacc += sacc;
}

void main(void)
{
    unsigned char t;
    bump(7);
    bump(250);
    r0 = acc;
    early(3);
    r1 = acc2;
    early(8);
    r2 = acc2;
    t = by_w(10);
    r3 = t + by_w(20);
    r4 = sum16(200, 100);
    tail(5);
    r5 = acc;
    r6 = tail_w(2);
    r7 = mk(0xFF).a;
    pick(0);
    r8 = acc4;
    pick(1);
    r9 = acc4;
    r10 = lv(3);
    down();
    r11 = sacc;
}
