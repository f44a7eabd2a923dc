/* expect r0=0 r1=0x10 r2=-56 r3=0xFF r4=10 r5=-128 r6=-128 r7=-44 r8=44 r9=0x34 r10=0xB4 r11=1 r12=0 r13=1 f0=0 f1=0 f2=6 */
/* Byte results of calls and of "?" done at the byte: carries out of the
   low byte, signs, a volatile operand beside a call, a call in one value
   of a "?", and a byte sum of a call compared against a limit. */
volatile unsigned char in255 = 255, in16 = 16;
volatile signed char in100 = 100;
volatile int vi = 0x1234;
volatile int big = 384, mid = 300;
volatile unsigned char one = 1, zero = 0;
volatile unsigned char r0, r1, r3, r4, r9, r10, r11, r12, r13;
volatile signed char r2, r5, r6, r7, r8;
unsigned char f0 = 255, f1 = 199, f2 = 5;
unsigned char calls;

unsigned char id(unsigned char x) { calls++; return x; }
signed char sid(signed char x) { calls++; return x; }
int wid(int x) { calls++; return x; }

signed char sel(int v, unsigned char q) { return (signed char)((q & 2) ? -v : v); }

unsigned char bump(unsigned char *f, unsigned char limit)
{
    unsigned char v = id(*f) + 1;
    if (v >= limit) {
        *f = 0;
        return 1;
    }
    *f = v;
    return 0;
}

void main(void)
{
    r0 = (unsigned char)(id(in255) + 1);
    r1 = (unsigned char)(id(in255) + id(in16) + 1);
    r2 = (signed char)(sid(in100) + 100);
    r3 = (unsigned char)(wid(vi) - 0x1235);
    r9 = (unsigned char)(vi + id(zero));
    r5 = sel(big, 2);
    r6 = sel(big, 0);
    r7 = sel(mid, 2);
    r8 = sel(mid, 1);
    r10 = (unsigned char)(one ? vi + big : mid);
    r11 = (unsigned char)(zero ? vi : id(in255) + 2);
    r12 = bump(&f0, 200);
    r13 = bump(&f1, 200);
    (void)bump(&f2, 200);
    r4 = calls;
}
