/* expect r0=12 r1=12 r2=0 r3=-4 r4=10 r5=0x12345678 */
/* options --stack=compiled */
/* options --stack=hybrid */
/* warnings allowed */
/* Calls through pointers to variadic functions of the compiled stack (as
   the hybrid stack keeps them too): the caller stores the arguments in
   the target's argument area, as for a direct call, and the pointer is
   called as any other. No extra, several, long extras, a pointer
   parameter and a table of pointers at a variable index. */
volatile int r0, r1, r2, r3, r4;
volatile long r5;
volatile int five = 5, seven = 7;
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

int (*vp)(int, ...);
int (*vtab[2])(int, ...);
long (*lp)(int, ...);

int through(int (*h)(int, ...), int a)
{
    int x;
    x = h(3, a, a, a);
    return x + h(0);
}

void main(void)
{
    vp = sum;
    r0 = vp(2, five, seven);                 /* 12 */
    r1 = through(sum, 4);                    /* 12 + 0 */
    r2 = vp(0);
    vtab[0] = sum;
    vtab[1] = diff;
    r3 = vtab[one](3, five, seven, 2);       /* 5 - 7 - 2 */
    r4 = vp(1, five) * 2;
    lp = lpick;
    r5 = lp(one, 0x11111111L, 0x12345678L);
}
