/* expect r0=0x2468acf13579bdf r1=0x2468ad013579bd7 r2=0x2468acf13579bdd r3=0x48d159e26af37c2 r4=22 r5=8 r6=0x2468acf13579bdd */
/* options --stack=reentrant */
/* Values of 5 bytes or more returned on the software stack by reentrant
   functions, used inside larger expressions (they go through a frame
   variable of the caller) and stored into frame variables: 64-bit values
   (C90 keeps long long at 32 bits and the low bytes are compared),
   values smaller than the callee's arguments, results as arguments, and
   structures whose members are read. */
volatile long long r0, r1, r2, r3, r6;
volatile long r4, r5;
volatile long long in = 0x0123456789ABCDEFLL;
volatile long in7 = 7;
struct s {
    long a;
    unsigned char b;
};

long long f(long long a) { return a * 2; }
long long m3(long long a, long long b, long long c)
{
    long long t;
    t = a + b;
    t = t + c;
    return t;
}

struct s g(long a)
{
    struct s x;
    x.a = a;
    x.b = 3;
    return x;
}

long long h(long long a)
{
    long long t;
    t = f(a);
    t = t + 1;
    return t;
}

long long k(long long a)
{
    long long t, u;
    u = 0x100000000LL;
    t = f(a) - 7;
    return t + u;
}

/* The value smaller than the arguments, into the frame. */
long long q(void)
{
    long long t;
    t = m3(in, in, -1);
    return t;
}

long sg(long a)
{
    struct s t;
    t = g(a);
    return t.a + t.b;
}

void main(void)
{
    r0 = h(in);
    r1 = k(in);
    r2 = q();
    r3 = f(f(in)) + f(3);
    r4 = g(in7).a + g(in7).b + 12;
    r5 = sg(5);
    r6 = m3(in, in, -1) + 0;
}
