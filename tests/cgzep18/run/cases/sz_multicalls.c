/* expect r0=-1220 r1=1248 r2=-1248 r3=14 r4=65535 r5=0 r6=-100021 r7=-100000 r8=2 r9=3 r10=640 r11=219 r12=257 r13=65200 r14=1 r15=-10249 r16=100905 r17=-12013 r18=4000130000 r19=59 r20=7 r21=3630 */
/* A statement with several calls: each but the last kept in a temporary
   of the caller, the last read where the callee leaves it. Sums,
   differences in both orders, one function twice, three calls, compares,
   stores through a pointer and an index, returns, compound assignments,
   run-time routines beside each other, borrows and signs at the edges. */
volatile int vi = -1234;
volatile unsigned int vu = 65000;
volatile long vl = -100000;
volatile unsigned long vul = 4000000000u;
volatile int k = 7;
volatile unsigned char kb = 200;
volatile int r0, r1, r2, r3, r8, r9, r10, r11, r12, r14, r15, r19, r20, r21;
volatile unsigned int r4, r5, r13;
volatile long r6, r7, r16, r17;
volatile unsigned long r18;
int buf[4];

int fi(void) { return vi; }
unsigned int fu(void) { return vu; }
long fl(void) { return vl; }
unsigned long ful(void) { return vul; }
unsigned char fb(void) { return kb; }
int twice(int x) { return x * 2; }
int inc(int x) { return x + 1; }
unsigned int uinc(unsigned int x) { return x + 1; }
long lw(int x) { return (long)x * 3; }
int idx(int x) { return x & 3; }
int diff(int a, int b) { return twice(a) - inc(b); }
int mixed(int a, int b, int c, int d) { return a * b + c * d; }

void main(void)
{
    int *p = &buf[2];
    int a = 300, b = -41, n = 0;
    long acc = 5;
    r0 = fi() + twice(k);
    r1 = twice(k) - fi();
    r2 = fi() - twice(k);
    r3 = inc(k) - inc(-k);
    r4 = uinc(0xFFFF) - uinc(0);
    r5 = fu() + uinc(535);
    r6 = fl() - lw(k);
    r7 = lw(-k) + lw(k) + fl();
    if (twice(k) < inc(k))
        r8 = 1;
    else
        r8 = 2;
    r9 = (fi() == twice(-617)) ? 3 : 4;
    *p = twice(a) - inc(b);
    r10 = buf[2];
    buf[idx(5)] = inc(a) + twice(b);
    r11 = buf[1];
    r12 = diff(a, b) + diff(b, a);
    r13 = (unsigned int)fb() + fu();
    r14 = twice(inc(k)) - inc(twice(k));
    r15 = mixed(a, b, k, -k) + a * k;
    acc += lw(a) - fl();
    r16 = acc;
    r17 = (long)a * b - (long)b * k;
    r18 = ful() + (unsigned long)fu() * 2;
    r19 = a / k + a % k - b / k - b % k;
    while (twice(n) + inc(n) < 20)
        n++;
    r20 = n;
    r21 = (fi() & 0xFF) | (twice(k) << 8);
}
