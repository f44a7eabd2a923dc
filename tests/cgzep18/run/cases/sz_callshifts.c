/* expect r0=-617 r1=-1 r2=-73 r3=-9877 r4=0 r5=190 r6=95 r7=30592 r8=-3125 r9=-409599999 r10=-2 r11=-1 r12=3567 r13=-396 r14=1867964279 r15=235 r16=2147483648 r17=466991069 r18=3 */
/* A call's result shifted by a constant count where the callee leaves it:
   left and right, signed and unsigned, words and longs, counts across
   byte boundaries up to the width less one, in an index, in a sum, beside
   another call of the same function, assigned whole and narrowed. */
volatile int vi = -1234;
volatile unsigned int vu = 0xBEEF;
volatile long vl = -100000;
volatile unsigned long vul = 0xDEADBEEF;
volatile int r0, r1, r2, r3, r4, r10, r11, r12, r13;
volatile unsigned int r5, r6, r7;
volatile long r8, r9;
volatile unsigned long r14, r15, r16, r17;
volatile unsigned char r18;
unsigned char hist[8];

int fi(void) { return vi; }
unsigned int fu(void) { return vu; }
long fl(void) { return vl; }
unsigned long ful(void) { return vul; }
int twice(int x) { return x * 2; }
unsigned long mix(unsigned long x) { return x ^ vul; }

void main(void)
{
    int a = 5;
    r0 = fi() >> 1;
    r1 = fi() >> 15;
    r2 = a + (fi() >> 4);
    r3 = (fi() << 3) - a;
    r4 = (twice(100) >> 3) + (twice(-100) >> 3);
    r5 = fu() >> 8;
    r6 = (fu() >> 9) | 1;
    r7 = fu() << 7;
    r8 = fl() >> 5;
    r9 = (fl() << 12) + 1;
    r10 = (int)(fl() >> 16);
    r11 = (int)(fl() >> 31);
    r12 = (int)(ful() >> 20) + a;
    r13 = (int)(fl() >> 8) - a;
    r14 = ful() >> 1;
    r15 = (ful() >> 24) + (ful() >> 28);
    r16 = ful() << 31;
    r17 = mix(1) >> 3;
    hist[(unsigned char)(ful() >> 29)]++;
    hist[(unsigned char)(fu() >> 13)]++;
    r18 = hist[6] + hist[5] * 2;
}
