/* expect r0=6 r1=-10000 r2=10 r3=0x1234 r4=42 r5=0x55 r6=0x66 r7=600 r8=0x77 r9=0x88 r10=7 r11=-2 r12=0xC3 r13=0x5A r14=4 */
/* Pointer parameters that every call sets to one object's address, read
   and written through, in loops, around calls that change the same object
   by its own name, with a zero trip count, an array passed by name, a
   structure in a bank of its own and one across a bank boundary, a table
   in program memory, and one whose value the body keeps and compares
   besides. */
struct acc {
    int gain;
    long sum;
    int last;
    unsigned char n;
};
static struct acc acc1 = {3, 0, 0, 0};

struct far1 {
    unsigned char pad[200];
    unsigned char a;
    int b;
};
struct far1 f1;

struct wide {
    unsigned char pad[250];
    unsigned char lo;
    unsigned char fill[8];
    unsigned char hi;
};
struct wide w1;

int tab[5] = {1, 2, 3, 4, -12};
const unsigned char ctab[4] = {0x5A, 0x0F, 0xC3, 0x81};

volatile int r1, r2, r7, r11;
volatile unsigned char r0, r4, r5, r6, r8, r9, r10, r12, r13, r14;
struct acc *kept;
volatile unsigned int r3;
volatile unsigned char zero;

void touch(void)
{
    acc1.last = 0x1234;
    acc1.n++;
}

int step(struct acc *p, int x)
{
    p->sum += (long)p->gain * x;
    if (p->sum > 10000)
        p->sum = 10000;
    else if (p->sum < -10000)
        p->sum = -10000;
    p->last = 7;
    touch();
    p->n++;
    return (int)p->sum;
}

unsigned char count(struct acc *p, unsigned char times)
{
    unsigned char i;
    for (i = 0; i < times; i++)
        p->n++;
    return p->n;
}

int total(const int *a, unsigned char n)
{
    int s = 0;
    unsigned char i;
    for (i = 0; i < n; i++)
        s += a[i];
    return s;
}

unsigned char pick(const unsigned char *t, unsigned char i) { return t[i & 3]; }

unsigned char keep(struct acc *p)
{
    kept = p;
    return p->n + (p != 0) + (p == &acc1);
}

void setfar(struct far1 *p, unsigned char v)
{
    p->a = v;
    p->b = p->a * 10 + v;
    p->pad[199] = v + 1;
}

void setwide(struct wide *p)
{
    p->lo = 0x77;
    p->hi = p->lo + 0x11;
}

void main(void)
{
    int i;
    step(&acc1, 5000);
    r1 = step(&acc1, -20000);
    r1 = step(&acc1, -1);
    r3 = acc1.last;
    r0 = acc1.n;
    acc1.n = 0;
    for (i = 0; i < 10; i++)
        r2 = count(&acc1, 1);
    r4 = count(&acc1, zero) + 32;
    setfar(&f1, 0x55);
    r5 = f1.a;
    r7 = f1.b - 0x55 * 11 + 600;
    r6 = f1.pad[199] + 0x10;
    setwide(&w1);
    r8 = w1.lo;
    r9 = w1.hi;
    r10 = total(tab, 4) - 3;
    r11 = total(tab, 5);
    r12 = pick(ctab, 6);
    r13 = pick(ctab, 4);
    acc1.n = 1;
    r14 = keep(&acc1);
    r14 += kept->n;
}
