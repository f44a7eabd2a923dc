/* expect r0=2 r1=3 r2=2 r3=3 r4=0 r5=2 r6=1 r7=-3 r8=-1 r9=1 r10=2 r11=5 r12=1 r13=2 r14=1 r15=-2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Pointers against arrays and their elements: a char pointer's distance
   to its array and to an element, negative too, a moved pointer's
   distance, an address compared as an unsigned integer, and compares
   with an address passed as arguments, stored and branched on, also
   of a pointer that is a function's parameter. */
int a[5];
char c[5];
int *p;
char *pc;
unsigned u;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;

int f(int v) { return v + 1; }

int g(int *q, char *qc)
{
    r14 = q != &a[1];
    r15 = c - qc;
    return f(q == &a[2]);
}

void main(void)
{
    p = &a[2];
    pc = &c[3];
    u = (unsigned)&a[0];
    r0 = f(p == &a[2]);
    r1 = pc - c;
    r2 = pc - &c[1];
    r3 = (p + 1) - a;
    r4 = u != (unsigned)&a;
    r5 = f(pc != c);
    r6 = (p - 1) - &a[0];
    r7 = c - pc;
    r8 = &c[2] - pc;
    r9 = f(u == (unsigned)a + 2);
    r10 = f(pc - c == 3);
    if (p == &a[2])
        r11 = 5;
    r12 = p == &a[2];
    r13 = g(p, &c[2]);
}
