/* expect s0=0 s1=1 s2=1073676289 s3=-1073709056 s4=1073741824 s5=-32640 s6=-254 s7=16256 l0=-1 l1=-2147450880 l2=-1234567 l3=2147385345 l4=-4096 p0=-30000000 p1=-38100 u0=1 u1=32768 c0=-393216 c1=196608 v0=-10 */
/* routines ___lmul */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=speed */
/* options --opt=none */
/* Products of ints widened to longs where ___lmul is linked anyway: the
   callers store the ints' low bytes and an entry of the routine fills in
   their signs. Both operands widened, a alone, b alone (the operands change
   places), unsigned long products of widened ints, a constant operand,
   operands through a pointer and volatile ones, with the top bit of each
   byte set and clear. */
struct gains { int k; long acc; int last; };
struct gains g = { -300, 100000L, 127 };
struct gains *volatile gp = &g;
volatile int va[8] = { 0, -1, 32767, -32768, -32768, 255, -127, 127 };
volatile int vb[8] = { 7, -1, 32767, 32767, -32768, -128, 2, 128 };
volatile long vl[5] = { 1, 65535, -1234567, -65535, 4096 };
volatile unsigned long vu = 4294967295ul;
volatile int vx = -1, vz = 3;
volatile long s0, s1, s2, s3, s4, s5, s6, s7, l0, l1, l2, l3, l4, p0, p1, c0, c1, v0;
volatile unsigned long u0, u1;

long both(int a, int b)
{
    return (long)a * b;
}

long aonly(int a, long b)
{
    return (long)a * b;
}

long bonly(long a, int b)
{
    return a * (long)b;
}

void main(void)
{
    int i;
    s0 = both(va[0], vb[0]);
    s1 = both(va[1], vb[1]);
    s2 = both(va[2], vb[2]);
    s3 = both(va[3], vb[3]);
    s4 = both(va[4], vb[4]);
    s5 = both(va[5], vb[5]);
    s6 = both(va[6], vb[6]);
    s7 = both(va[7], vb[7]);
    l0 = aonly(va[1], vl[0]);
    l1 = aonly(va[3], vl[1]);
    l2 = aonly(vb[0] - 6, vl[2]);
    l3 = bonly(vl[3], va[3] + 1);
    l4 = bonly(vl[4], va[1]);
    p0 = (long)gp->k * gp->acc;
    p1 = (long)gp->k * gp->last;
    u0 = (unsigned long)va[1] * vu;
    u1 = (unsigned long)va[3] * (unsigned long)va[1];
    c0 = (long)vz * -131072L;
    c1 = (long)vz * 65536L;
    for (i = 0; i < 2; i++)
        v0 += (long)vx * (vb[0] >> i);
}
