/* expect r0=258968301 r1=110490 r2=15 r3=855300000 r4=-400000 r5=-2 r6=11111094 r7=166 r8=3750
   r9=1578 r10=7 r11=16500 r12=-1250 r13=-1 r14=1476 r15=2000 r16=40 r17=2 r18=25 r19=16638 r20=1001
   r21=2952 r22=-6938256 r23=1746089 r24=258968301
   r25=258968301 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A call of a routine inside an argument of another call of the same
   routine: the inner call forms its operands in the routine's argument
   bytes, which the outer call's arguments share. Each multiply, divide and
   remainder routine, a dividend that is a constant and one that is not,
   and functions of the program called within their own arguments. */
volatile unsigned long lu = 4143492822UL, lv = 300000UL, lw = 7;
volatile long ls = -2000000L, lt = 1234567L, lm = -3;
volatile unsigned int u = 60000, v = 300, w = 7;
volatile int s = -20000, t = 123, tm = -3;
volatile unsigned char b = 200, b2 = 9, c1 = 1;
volatile signed char sb = -100, sb2 = 7;

volatile unsigned long r0, r1, r2, r3;
volatile long r4, r5, r6, r7;
volatile unsigned int r8, r9, r10, r11;
volatile int r12, r13, r14, r15;
volatile unsigned char r16, r17;
volatile signed char r18;
volatile unsigned int r19, r20, r21;
volatile long r22, r23;
volatile unsigned long r24, r25;

unsigned int f(unsigned int a, unsigned int b)
{
    return a * 3 + b;
}

long g(long a, long b)
{
    return a - b * 2;
}

void main(void)
{
    /* unsigned long: the dividend a constant, the divisor from a truth
       value; then operands read from variables */
    r0 = lu / (((255UL / (((lw != lu && lu >= lw) & 7) + 1)) & 15) + 1);
    r24 = 4143492822UL / (((255UL / (((lw != lu && lu >= lw) & 7) + 1)) & 15) + 1);
    r25 = 4143492822UL / ((unsigned long)(255L / (((long)(lw != lu && lu >= lw) & 7) + 1) & 15) + 1);
    r1 = lu / (lv / (lw + 1) + 1);
    r2 = lu % (((1000UL % (lw + 10)) & 15) + 3);
    r3 = lv * (((lw * lv) & 0xFFFFF) + 3);
    /* long */
    r4 = ls / (((1234567L / (lm - 4)) & 15) + 3);
    r5 = ls % ((lt % (lm - 7)) - 4);
    r6 = lm * ((lt * lm) - lm);
    r7 = ls / (lt / (lm - 100) - 1);
    /* unsigned int */
    r8 = u / (((255U / ((w & 7) + 1)) & 15) + 1);
    r9 = u / (v / (w + 1) + 1);
    r10 = u % (((1000U % (w + 10)) & 15) + 3);
    r11 = v * (((w * v) & 0x3FF) + 3);
    /* int */
    r12 = s / (((12345 / (tm - 4)) & 15) + 3);
    r13 = s % ((t % (tm - 7)) + 4);
    r14 = tm * ((t * tm) - t);
    r15 = s / (t / (tm - 10) - 1);
    /* bytes */
    r16 = b / (((200 / (c1 + 1)) & 15) + 1);
    r17 = b % ((b2 % (c1 + 3)) + 2);
    r18 = sb / ((sb2 / (c1 - 3)) - 1);
    /* the program's own functions */
    r19 = f(f(u, v), f(w, 5));
    r20 = f(v + f(w, 2), f(3, w) * 2);
    r21 = f(1000 - f(w, 1), ((500 / (w + 1)) & 15) + f(1, 1));
    r22 = g(g(ls, lt), g(lt, 3));
    r23 = g(100000L - g(lm, lt), g(lt, lm) / 3);
}
