/* expect s0=1073741824 s1=1 s2=-32767 s3=32768 s4=98304 s5=1073676289 s6=-65535 s7=-131071 u0=4294836225 u1=65535 u2=2621400000 u3=32768 l0=-700000 l1=1410065408 */
/* routines ___lmul */
/* Products of two ints widened, in a program that multiplies longs too:
   they take the 32-bit routine with their operands sign- or zero-extended,
   at the extremes and the all-ones values of both signednesses. */
volatile int mn = -32768, mx = 32767, m1 = -1, k = -3;
volatile unsigned int umx = 65535, ua = 40000, one = 1;
volatile long la = 100000, lb = -7;
volatile long s0, s1, s2, s3, s4, s5, s6, s7, l0, l1;
volatile unsigned long u0, u1, u2, u3;

void main(void)
{
    s0 = (long)mn * mn;
    s1 = (long)m1 * m1;
    s2 = (long)m1 * mx;
    s3 = (long)mn * m1;
    s4 = (long)k * -32768;
    s5 = (long)mx * 32767;
    s6 = (long)m1 * (long)umx;
    s7 = (long)umx * (long)umx;
    u0 = (unsigned long)umx * umx;
    u1 = (unsigned long)umx * one;
    u2 = (unsigned long)ua * 65535u;
    u3 = (unsigned long)mn * (unsigned long)m1;
    l0 = la * lb;
    l1 = la * la;
}
