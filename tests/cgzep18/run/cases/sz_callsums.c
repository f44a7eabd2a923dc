/* expect r0=-1220 r1=-1110 r2=42 r3=3 r4=1024 r5=64464 r6=-30000 r7=-1220 r8=180000 r9=0 r10=51 */
/* Sums with several calls into a variable of the function, added up there
   one operand at a time: words and longs, carries across bytes and out of
   the top, variables and constants among the calls, one function twice,
   into a parameter, and the forms kept whole: the variable read by an
   argument, its address taken, a global, a byte. */
volatile int vi = -1234;
volatile unsigned int vu = 65000;
volatile long vl = -100000;
volatile unsigned long vul = 0xFFFFFF00;
volatile int k = 7;
volatile int r0, r1, r2, r3, r4, r7;
volatile unsigned int r5;
volatile long r6, r8;
volatile unsigned long r9;
volatile unsigned char r10;
int gsum;

int fi(void) { return vi; }
unsigned int fu(void) { return vu; }
long fl(void) { return vl; }
unsigned long ful(void) { return vul; }
unsigned char fb(unsigned char x) { return x + 100; }
int twice(int x) { return x * 2; }
long lw(int x) { return (long)x * 3; }
void bump(int *p) { *p += 1000; }

int inparam(int a, int b)
{
    a = twice(b) + twice(a) + 3;
    return a;
}

int addrtaken(int a)
{
    int s = 0;
    bump(&s);
    s = twice(a) + twice(k);
    bump(&s);
    return s;
}

void main(void)
{
    int s = 10, t;
    unsigned int u;
    long l;
    unsigned long ul;
    unsigned char b;
    t = fi() + twice(k);
    r0 = t;
    t = twice(k) + s + fi() + 100;
    r1 = t;
    s = twice(s) + twice(s + 1);
    r2 = s;
    r3 = inparam(k, -k);
    r4 = addrtaken(5);
    u = fu() + fu();
    r5 = u;
    l = fl() + lw(k) + lw(-k) + 70000L;
    r6 = l;
    gsum = twice(k) + fi();
    r7 = gsum;
    l = lw(30000) + lw(30000);
    r8 = l;
    ul = ful() + ful() + 0x200;
    r9 = ul;
    b = fb(100) + fb(k);
    r10 = b;
}
