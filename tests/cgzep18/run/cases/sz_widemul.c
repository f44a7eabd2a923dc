/* expect s0=1073741824 s1=-1073709056 s2=1 s3=0 s4=1073676289 s5=-720 s6=-300000 s7=-1073709056 s8=1073741824 s9=-373902 s10=-371434 u0=4294836225 u1=120000 u2=3276750000 u3=-131071 u4=4294934528 mixd=-65535 acc=98301 neg=1 */
/* routines ___lmul */
/* Two ints or two unsigned ints widened and multiplied: the whole 32-bit
   product at the extremes of both operands, with constants, members,
   expressions and a call's result as operands; a mixed one still right.
   The mixed one links the 32-bit routine, so all of them take it
   (sz20_widemulonly has the 16-bit routines). */
volatile int mn = -32768, mx = 32767, m1 = -1, p1 = 1, z = 0, k = -3, e = 300;
volatile unsigned int umx = 65535, ua = 40000, ub = 3;
struct gains {
    int kp;
    unsigned int ku;
};
struct gains g = {-1234, 50000};
volatile long s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, u3, mixd, acc;
volatile unsigned long u0, u1, u2, u4;
volatile unsigned char neg;

int next(int v)
{
    return v + 1;
}

void main(void)
{
    struct gains *gp = &g;
    int i;
    s0 = (long)mn * mn;
    s1 = (long)mn * mx;
    s2 = (long)m1 * m1;
    s3 = (long)mx * z;
    s4 = (long)mx * mx;
    s5 = (long)k * 240;
    s6 = (long)e * -1000;
    s7 = (long)mn * 32767;
    s8 = (long)mn * -32768;
    s9 = (long)gp->kp * (e - k);
    s10 = (long)next(e) * gp->kp;
    u0 = (unsigned long)umx * umx;
    u1 = (unsigned long)ua * ub;
    u2 = (unsigned long)gp->ku * 65535u;
    u3 = (long)umx * (long)umx;
    u4 = (unsigned long)(long)mn * (unsigned long)(long)p1;
    mixd = (long)m1 * (long)umx;
    for (i = -2; i <= 3; i++)
        acc += (long)i * mx;
    neg = (long)mx * m1 < 0;
}
