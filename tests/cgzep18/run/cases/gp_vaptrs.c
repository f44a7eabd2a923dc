/* expect r0=19 r1=-8 r2=24 r3=16 r4=0x12345679 r5=15 */
/* warnings allowed */
/* Two calls through pointers to variadic functions in one expression on
   the compiled stack. The callees of one pointer share one argument area,
   so a call in the arguments of another (r5) goes to a temporary first:
   stored in place, it would overwrite the arguments already there. */
volatile int r0, r1, r2, r3;
volatile long r4;
volatile int r5;
volatile int five = 5;
volatile unsigned char one = 1;
int sum(int count, ...)
{
    __builtin_va_list ap;
    int s, i;
    s = 0;
    __builtin_va_start(ap, count);
    for (i = 0; i != count; i++)
        s += __builtin_va_arg(ap, int);
    __builtin_va_end(ap);
    return s;
}
int diff(int count, ...)
{
    __builtin_va_list ap;
    int s, i;
    __builtin_va_start(ap, count);
    s = __builtin_va_arg(ap, int);
    for (i = 1; i < count; i++)
        s -= __builtin_va_arg(ap, int);
    __builtin_va_end(ap);
    return s;
}
long lpick(int which, ...)
{
    __builtin_va_list ap;
    long v;
    __builtin_va_start(ap, which);
    v = __builtin_va_arg(ap, long);
    if (which)
        v = __builtin_va_arg(ap, long);
    __builtin_va_end(ap);
    return v;
}
int (*p)(int, ...) = sum;
int (*q)(int, ...) = diff;
int (*tab[2])(int, ...) = {sum, diff};
long (*lp)(int, ...) = lpick;
void main(void)
{
    r0 = p(2, five, 4) + q(1, 10);
    r1 = q(3, five, 4, 4) - p(1, five);
    r2 = p(2, five, 4) + p(3, five, 4, 6);
    r3 = tab[one](2, five, 1) * tab[0](1, 4);
    r4 = lp(one, 0L, 0x12345678L) + lp(0, 1L);
    r5 = p(2, p(1, five), q(2, 12, 2));  /* 5 + (12 - 2) */
}
