/* expect m0=-2147450880 m1=-65535 m2=2147385345 m3=0 m4=-1073741824 m5=-2147450880 s0=1073741824 s1=-1073709056 */
/* routines ___lmul */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An int times an unsigned int, both widened: a sign-extended operand
   times a zero-extended one, through the 32-bit routine, which the two
   products of ints then share; the unsigned operand's top bit must not
   turn into a sign. */
volatile int ia[5] = {-32768, -1, 32767, -1, -32768};
volatile unsigned int ub[5] = {65535, 65535, 65535, 0, 32768};
volatile long m0, m1, m2, m3, m4, m5, s0, s1;
volatile int sa = -32768, sb = 32767;

long mixed(int a, unsigned int b)
{
    return (long)a * (long)b;
}

void main(void)
{
    m0 = mixed(ia[0], ub[0]);
    m1 = mixed(ia[1], ub[1]);
    m2 = mixed(ia[2], ub[2]);
    m3 = mixed(ia[3], ub[3]);
    m4 = mixed(ia[4], ub[4]);
    m5 = (long)ub[0] * (long)ia[0];
    s0 = (long)sa * sa;
    s1 = (long)sa * sb;
}
