/* expect r0=-42 r1=6 r2=300000 r3=0x5F90 r4=30 r5=27 r6=12 r7=20 */
/* options --stack=reentrant */
/* Every function reentrant: the run-time routines stay on the compiled
   stack and take their operands from the frames of their callers. */
volatile int r0, r1, r3;
volatile long r2;
volatile long r4, r5, r6, r7;
volatile int a = 300, m7 = -7;
volatile long big = 100000;
volatile float fa = 1.5, fb = 2.25, f0, f1, f2, f3;

int divi(int p, int q)
{
    int r;
    r = p / q;
    return r;
}

int modi(int p, int q)
{
    int r;
    r = p % q;
    return r;
}

long mull(long p, long q)
{
    long r;
    r = p * q;
    return r;
}

float addf(float p, float q)
{
    float r;
    r = p + q;
    return r;
}

float mulf(float p, float q)
{
    float r;
    r = p * q;
    return r;
}

/* Floating values of a global and of a constant come back in btemp too. */
float global(void)
{
    return fa;
}

float constant(void)
{
    return 2.5;
}

void main(void)
{
    r0 = divi(a, m7);
    r1 = modi(a, m7);
    r2 = mull(big, 3);
    r3 = a * a;
    f0 = addf(fa, fb);
    f1 = mulf(fa, fb);
    f0 = f0 * 8;
    r4 = (long)f0;
    f1 = f1 * 8;
    r5 = (long)f1;
    f2 = global();
    f2 = f2 * 8;
    r6 = (long)f2;
    f3 = constant();
    f3 = f3 * 8;
    r7 = (long)f3;
}
