/* expect r0=259 r1=3 r2=6 r3=1 r4=8 r5=3 r6=4 r7=20 r8=7 r9=0x1234 */
/* A compound assignment of a "?" whose one arm changes nothing (x |= 0,
   x += 0, x <<= 0): made as one conditional operation, with no warning of
   lost code; both arms and both conditions, a pointer, and a volatile
   destination, which is still read and written. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;
volatile unsigned char vone = 1, vzero;
volatile unsigned int vr = 0x1234;
unsigned char buf[8] = {0, 1, 2, 3, 4, 5, 6, 7};

void main(void)
{
    unsigned char one = vone, zero = vzero;
    unsigned char *p = buf;
    unsigned int a = 3, b = 3, c = 5, d = 1, e = 1, f = 6, g = 10, h = 7;
    a |= (one ? 0x100 : 0);
    b |= (zero ? 0x100 : 0);
    c ^= (one ? 0 : 9) + 3;
    d += zero ? 7 : 0;
    e <<= one ? 3 : 0;
    f >>= zero ? 0 : 1;
    p += one ? 4 : 0;
    g -= one ? -10 : 0;
    h -= zero ? 1 : 0;
    vr |= zero ? 0x8000 : 0;
    r0 = a;
    r1 = b;
    r2 = c;
    r3 = d;
    r4 = e;
    r5 = f;
    r6 = *p;
    r7 = g;
    r8 = h;
    r9 = vr;
}
