/* expect r0=1 r1=2 r2=1 r3=4 r4=1 r5=1 r6=4 r7=1 r8=-1 r9=1 r10=1 r11=2 r12=3 r13=2 r14=2 r15=1 r16=3 r17=-2 r18=0 r19=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Pointers as integers and against addresses: a pointer stored into an
   unsigned int, compares with elements' addresses as values, arguments
   and branches, distances to elements at variable indexes, of globals
   and of a function's parameters. */
int a[5];
char c[5];
int *p, *q;
char *pc;
unsigned u;
volatile int i1 = 1;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18, r19;

int f(int v) { return v + 1; }

int g(int *x, char *y)
{
    unsigned w = (unsigned)x;
    r10 = w != (unsigned)&a;
    r11 = x - a;
    r12 = y - c;
    r13 = f(x < &a[3]);
    r14 = f(y >= &c[1]);
    if (x - a > 1)
        r15 = 1;
    r16 = (x + 1) - a;
    return &a[i1] - x;
}

void main(void)
{
    p = &a[2];
    q = &a[4];
    pc = &c[3];
    u = (unsigned)&a[0];
    r0 = p < &a[3];
    r1 = f(p >= a);
    if (p < &a[3])
        r2 = 1;
    r3 = (unsigned)&a[2] - (unsigned)a;
    r4 = f(p == q);
    r5 = &a[i1] - a;
    r6 = f(pc - c);
    if (pc - c > 2)
        r7 = 1;
    r8 = g(p, pc);
    r9 = u == (unsigned)a;
    r17 = &c[i1] - pc;
    r18 = p > q;
    r19 = f(u < (unsigned)&a[1]);
}
