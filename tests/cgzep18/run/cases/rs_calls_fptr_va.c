/* refused 712 */
/* options --stack=reentrant */
/* warnings allowed */
/* A call through a pointer that may reach a variadic reentrant function:
   its stub would push no count byte for the target to drop. */
volatile int r1;
volatile int five = 5;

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

int (*vp)(int, ...);

void main(void)
{
    vp = sum;
    r1 = vp(2, five, 7);
}
