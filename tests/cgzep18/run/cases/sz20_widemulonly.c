/* expect s0=1073741824 s1=1 s2=-32767 s3=32768 s4=98304 s5=1073676289 s7=-131071 u0=4294836225 u1=65535 u2=2621400000 u3=32768 */
/* routines ___awlmul ___lwlmul */
/* Products of two ints widened where nothing multiplies longs: the 16-bit
   routines, not the 32-bit one, at the extremes and all-ones values. */
volatile int mn = -32768, mx = 32767, m1 = -1, k = -3;
volatile unsigned int umx = 65535, ua = 40000, one = 1;
volatile long s0, s1, s2, s3, s4, s5, s7;
volatile unsigned long u0, u1, u2, u3;

void main(void)
{
    s0 = (long)mn * mn;
    s1 = (long)m1 * m1;
    s2 = (long)m1 * mx;
    s3 = (long)mn * m1;
    s4 = (long)k * -32768;
    s5 = (long)mx * 32767;
    s7 = (long)umx * (long)umx;
    u0 = (unsigned long)umx * umx;
    u1 = (unsigned long)umx * one;
    u2 = (unsigned long)ua * 65535u;
    u3 = (unsigned long)mn * (unsigned long)m1;
}
