/* expect q0=21845 q1=1 q2=613566756 q3=0 q4=-1 q5=25 q6=-33 q7=20000 */
/* A negated value divided by a constant: unsigned, -x is 2^n - x, so the
   negation cannot move into the divisor as it may for signed values. */
volatile unsigned int u = 1, w = 40000u;
volatile unsigned long ul = 3;
volatile int a = 100, m = 5;
volatile long l = 165L;
volatile unsigned int q0, q1, q7;
volatile unsigned long q2, q3;
volatile int q4, q5;
volatile long q6;

void main(void)
{
    q0 = -u / 3u;
    q1 = -w / 25000u;
    q2 = -ul / 7UL;
    q3 = -ul / 0xFFFFFFFFUL;
    q4 = -m / 3;
    q5 = -a / -4;
    q6 = -l / 5L;
    q7 = (unsigned int)((long)(-(unsigned int)(w + 1u - 1u)) / 1L) - 5536u;
}
