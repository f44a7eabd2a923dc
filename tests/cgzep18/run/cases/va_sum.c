/* expect r1=5 r2=12 r3=23 r4=-1 r5=0x3030 */
/* options --stack=reentrant */
/* warnings allowed */
/* A variadic function on the software stack: the caller pushes the
   arguments and their byte count, the callee reads them below its named
   parameter and drops them with the count. */
volatile int r1, r2, r3, r4, r5;
volatile int five = 5, m12 = -12;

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

/* A call of fixed arguments after the variadic ones: the stack pointer
   is where it was, and no count byte is pushed for it. */
int same(int x)
{
    return x;
}

void main(void)
{
    r1 = sum(1, five);
    r2 = sum(2, five, 7);
    r3 = sum(3, five, 7, 11);
    r4 = sum(3, five, m12, 6);
    r5 = same(0x3030);
}
