/* expect r0=1311768467463790336 r1=-5 r2=4000000000 r3=20569 r4=81985529216486895 r5=-81985529216486895 r6=245956587649460685 */
/* options --stack=reentrant */
/* 64-bit values returned on the software stack by functions whose
   arguments take fewer bytes, as many, and more: the value lies at the
   bottom of the arguments. C90 keeps long long at 32 bits, and the
   values compared are the low bytes then. */
volatile long long r0, r1, r2, r3, r4, r5, r6;
volatile long long in = 0x0123456789ABCDEFLL;
volatile int inm5 = -5;
volatile unsigned long u40 = 4000000000UL;
long long f0(long long a) { long long x; x = a + 0x1111111111111111LL; return x; }
long long f1(int w) { long long y; y = w; return y; }
long long f2(unsigned long u) { long long z; z = u; return z; }
long long f3(long long a, long long b) { long long x; x = a; x -= b; x ^= a; return x; }
long long f4(long long a) { long long y; y = ~a; y = y & a; y |= a; return y; }
long long f5(long long a) { long long y; y = -a; return y; }
long long f6(long long a) { long long y; y = a * 3; return y; }
void main(void)
{
    r0 = f0(in);
    r1 = f1(inm5);
    r2 = f2(u40);
    r3 = f3(in, 12345);
    r4 = f4(in);
    r5 = f5(in);
    r6 = f6(in);
}
