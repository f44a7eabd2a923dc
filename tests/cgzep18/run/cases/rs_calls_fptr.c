/* expect r0=6 r1=11 r2=10 r3=3 r4=0x12346678 r5=1 r6=21 r7=7 r8=2 r9=17 r10=11 */
/* options --stack=reentrant */
/* Calls through function pointers on the software stack: the stub of the
   compiled stack with the arguments pushed and the value in btemp; a
   pointer global and on the frame, void, byte, int and long values, a
   value in a larger expression and a condition, a pointer parameter
   called past the pushed arguments, table elements at constant and
   variable indexes, and a member through a pointer. */
volatile int r0, r1, r2, r3, r6, r7, r9, r10;
volatile long r4;
volatile unsigned char r5, r8;
volatile int in5 = 5, in3 = 3;
volatile unsigned char one = 1;
unsigned char cnt;

int f(int a) { return a + 1; }
int g(int b) { return (b << 1) + (b & 1); }
void bump(void) { cnt++; }
unsigned char bsum(unsigned char x, unsigned char y) { return x + y; }
long lw(long v) { return v + 0x1000; }

int (*fp)(int);
void (*vp)(void);
unsigned char (*bp)(unsigned char, unsigned char);
long (*lp)(long);
int (*pick[2])(int);
struct ops {
    int (*op)(int);
    int k;
};
struct ops tab[2];
struct ops *sp;

/* The pointer a member through a pointer on the frame. */
int via(struct ops *o, int v)
{
    return o->op(v) + o->k;
}

/* A pointer parameter called with a frame argument. */
int twice(int (*h)(int), int v)
{
    return h(v) + h(v + 1);
}

void main(void)
{
    int (*loc)(int);
    unsigned char j;
    fp = f;
    r0 = fp(in5);                    /* 6 */
    loc = g;
    r1 = loc(in5) + 0;               /* 11 */
    r2 = fp(in3) + loc(in3);         /* 4 + 7 - 1 */
    r2 = r2 - 1;
    vp = bump;
    vp();
    vp();
    (*vp)();
    r3 = cnt;                        /* 3 */
    lp = lw;
    r4 = lp(0x12345678);
    bp = bsum;
    r5 = 0;
    if (bp(2, 3) == 5)
        r5 = 1;
    r6 = twice(f, in5) + twice(loc, 2);   /* 6 + 7 + 4 + 7 - 3 */
    r6 = r6 - 3 - 2 + 2;
    pick[0] = g;
    pick[1] = f;
    r7 = pick[1](in5) + 1;           /* 7 */
    r8 = bp(cnt, 1) - bp(1, 1);      /* 4 - 2 */
    j = one;
    r9 = pick[j](in5) + pick[one - 1](in5);  /* f(5) + g(5) */
    tab[1].op = g;
    tab[1].k = 3;
    sp = &tab[1];
    r10 = via(sp, 4);                /* 8 + 3 */
}
