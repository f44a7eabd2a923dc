/* expect r0=-1227 r1=1241 r2=4048 r3=-200000 r4=-2467 r5=3781437199 r6=100100 r7=15 r8=22 r9=1 r10=-1233 r11=-1227 r12=5 r13=3 r14=233 r15=3 r16=-11 r17=5 */
/* A call's result used in an expression, read where the call leaves it:
   of every width and sign, in compound assignments, conditions, returns,
   stores through a pointer, narrowed and widened, with calls in its own
   arguments; beside another call or under && it is kept in a temporary. */
volatile int vi = -1234;
volatile unsigned int vu = 65000;
volatile long vl = -100000;
volatile unsigned long vul = 4000000000u;
volatile int k = 7;
volatile int r0, r1, r4, r7, r8, r9, r10, r11, r12, r13, r17;
volatile unsigned int r2;
volatile long r3, r6, r15, r16;
volatile unsigned long r5;
volatile unsigned char r14;
int buf[4];

int fi(void) { return vi; }
unsigned int fu(void) { return vu; }
long fl(void) { return vl; }
unsigned long ful(void) { return vul; }
int twice(int x) { return x * 2; }
int inc(int x) { return x + 1; }
int neg(int x) { return -x; }
long lw(int x) { return (long)x * 3; }
int pos(int x) { return fi() < x ? x : 0; }
int rsum(void) { return fi() + k; }

void main(void)
{
    int *p = &buf[1];
    int n = 0;
    long l = 100;
    r0 = fi() + k;
    r1 = k - fi();
    r2 = (fu() >> 4) & 0x0FF0;
    r3 = fl() + vl;
    r4 = (long)fi() * 2 + 1;
    r5 = ful() ^ 0x0F0F0F0F;
    l -= fl();
    r6 = l;
    r7 = twice(inc(k)) - 1;
    r8 = inc(k) + twice(k);
    r9 = (k > 3 && fi() < 0) ? 1 : 2;
    *p = fi() + 1;
    r10 = buf[1];
    r11 = rsum();
    if (fi() + 1234 == 0)
        r12 = 5;
    while (neg(n) > -3)
        n++;
    r13 = n;
    r14 = (unsigned char)(fu() + 1);
    r15 = lw(k) - lw(k - 1);
    r16 = lw(-k) >> 1;
    r17 = pos(5) + pos(-5000);
}
