/* expect b0=39 b1=255 b2=255 b3=7 b4=72 w0=6558 w1=65514 w2=60000 w3=552 w4=7 w5=5647
   l0=429496734 l1=159386 l2=97436503 l3=23594 l4=123456789 t0=16992 t1=65790 t2=255 */
/* routines ___bmul ___lbdiv ___lldiv ___lmul ___ltdiv ___lwdiv ___wmul */
/* a / b and a % b of one size in one program, a quotient still held while
   the remainder is taken (and the reverse), over edge values of the
   unsigned sizes. */
volatile unsigned char bx = 255, by = 7, bz = 1, bw = 16;
volatile unsigned int wx = 65535u, wy = 10, wz = 256, ww = 60000u;
volatile unsigned long lx = 0xFFFFFFFFUL, ly = 10, lz = 0x10000UL, lw = 123456789UL;
volatile unsigned short long tx = 0xFFFFFF, ty = 1000, tz = 0x10000;
volatile unsigned char b0, b1, b2, b3, b4;
volatile unsigned int w0, w1, w2, w3, w4, w5;
volatile unsigned long l0, l1, l2, l3, l4;
volatile unsigned short long t0, t1, t2;

unsigned int digits(unsigned int v)
{
    unsigned int sum = 0;
    while (v) {
        sum = sum * 3 + v % 10;
        v /= 10;
    }
    return sum;
}

void main(void)
{
    b0 = bx / by + bx % by;
    b1 = bx % bw * 16 + bx / bw;
    b2 = (unsigned char)(bx % bz + bx / bz);
    b3 = (unsigned char)(by / bx * 100 + by % bx);
    b4 = (unsigned char)((bx / by) * (bw % by));
    w0 = wx / wy + wx % wy;
    w1 = wx % wz * 256 + ww / wz;
    w2 = ww % wx + ww / wx;
    w3 = digits(wx);
    w4 = digits(ww) ^ digits(1u);
    w5 = (wx % ww) * (wx / ww) + (ww / wy) % wz;
    l0 = lx / ly + lx % ly;
    l1 = lw % lz * 3 + lw / lz;
    l2 = lx % lw + lx / lw;
    l3 = (lw / ly) % (lz + 7);
    l4 = lw % (lw + 1) + lw / (lw + 1);
    t0 = tx / ty + tx % ty;
    t1 = tx % tz + tx / tz;
    t2 = (tx / tz) % (ty / 3);
}
