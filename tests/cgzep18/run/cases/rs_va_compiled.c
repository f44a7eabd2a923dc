/* expect r1=5 r2=12 r3=-1 r4=100023 r5=300 r6=99995 */
/* warnings allowed */
/* A variadic function of the compiled stack: the callers store the
   variable arguments after the named one in its argument area, and
   va_start points there. */
volatile int r1, r2, r3;
volatile long r4;
volatile int r5;
volatile long r6;
volatile int five = 5, m12 = -12;
volatile long big = 100000;

int sum(int count, ...)
{
    __builtin_va_list ap;
    int s;
    int i;
    s = 0;
    __builtin_va_start(ap, count);
    for (i = 0; i != count; i++)
        s += __builtin_va_arg(ap, int);
    __builtin_va_end(ap);
    return s;
}

long lsum(int count, ...)
{
    __builtin_va_list ap;
    long s;
    int i;
    s = 0;
    __builtin_va_start(ap, count);
    for (i = 0; i != count; i++)
        s += __builtin_va_arg(ap, long);
    __builtin_va_end(ap);
    return s;
}

/* int and long arguments mixed. */
long mixed(int n, ...)
{
    __builtin_va_list ap;
    long s;
    int k;
    __builtin_va_start(ap, n);
    k = __builtin_va_arg(ap, int);
    s = __builtin_va_arg(ap, long);
    s -= k;
    k = __builtin_va_arg(ap, int);
    s += k;
    s += n;
    __builtin_va_end(ap);
    return s;
}

void main(void)
{
    r1 = sum(1, five);
    r2 = sum(2, five, 7);
    r3 = sum(3, five, m12, 6);
    r4 = lsum(2, big, 23L);
    r5 = (int)lsum(3, 100L, big - big, 200L);
    r6 = mixed(3, 7, big, m12 + 12 - 1);
}
