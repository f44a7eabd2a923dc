/* expect r0=7 r1=-3 r2=36 r3=12 r4=5 r5=77 r6=11 r7=16 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Copies between the frame and elsewhere: float and structure elements
   at an index held on the frame read into a frame variable and written
   back (the 7-byte index scaled by the multiplication routine),
   structures copied between the frame, globals, elements and a pointer
   parameter, and a long result narrowed into an int. Under the hybrid
   stack the recursive function's frame holds the copies. */
volatile int r0, r1, r3, r4, r5;
volatile long r2, r6, r7;
volatile int in1 = 1, in2 = 2;
float ft[3] = {1.5, 7.25, -3.0};
struct rec {
    int a;
    long b;
    unsigned char c;
} rt[3] = {{1, 10, 2}, {5, 20, 4}, {9, 30, 6}}, gr;
long ltab[2] = {5, 0x1234004DL};

int fget(int k)
{
    float t;
    int i;
    i = k;
    t = ft[i];
    return (int)t;
}

int fput(int k)
{
    float t;
    int i;
    i = k;
    t = -3.5;
    ft[i] = t;
    t = ft[i] + 0.5;
    return (int)t;
}

long sget(int k)
{
    struct rec t;
    int i;
    i = k;
    t = rt[i];
    return t.b + t.c;
}

/* rt[1] becomes rt[0] with a = 12, and so does gr. */
int sput(int k)
{
    struct rec t, u;
    int i;
    i = k;
    t = rt[0];
    t.a = 12;
    rt[i] = t;
    u = t;
    gr = u;
    return rt[i].a + gr.c - 2;
}

/* *p becomes gr, still all zero. */
int sptr(struct rec *p)
{
    struct rec t;
    t = *p;
    *p = gr;
    return t.a;
}

long lget(int k)
{
    long t;
    unsigned char i;
    i = k;
    t = ltab[i];
    return t;
}

long rec2(int n, int k)
{
    struct rec t;
    float f;
    int i;
    if (n)
        return rec2(n - 1, k);
    i = k;
    t = rt[i];
    f = ft[i];
    return t.b + (long)f;
}

void main(void)
{
    r6 = rec2(in2, 0);      /* 10 + 1 */
    r0 = fget(in1);
    r1 = fput(in2);         /* -3.5 + 0.5 */
    r2 = sget(in2);         /* 30 + 6 */
    r4 = sptr(&rt[1]);
    r3 = sput(in1);         /* 12 + 2 - 2 */
    r5 = lget(in1);         /* the low half of 0x1234004D */
    r7 = rt[1].b + rt[2].c; /* 10 + 6 */
}
