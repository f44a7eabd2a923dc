/* expect r0=0x123456789ABCDEF0 r1=-7 r2=0x7FFFFFFF00000001 r3=-0x123456789ABCDEF7 r4=249 */
/* long long initial values and differences; C90 keeps long long at 32
   bits, and the values compared are the low bytes then. */
volatile long long a = 0x123456789ABCDEF0LL;
volatile unsigned long long b = (unsigned long long)-7;
volatile long long c = 0x7FFFFFFF00000000LL;
volatile long long r0, r3;
volatile unsigned long long r1;
volatile long long r2;
volatile unsigned char r4;

void main(void)
{
    long long x, y;
    r0 = a;
    r1 = b;
    x = c;
    y = 1;
    r2 = x - -y;
    x = a;
    r3 = (long long)b - x;
    r4 = (unsigned char)b;
}
