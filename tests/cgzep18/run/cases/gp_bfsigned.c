/* expect r0=-3 r1=-9 r2=12 r3=-8 r4=-1 r5=-18 r6=-5 r7=31 r8=3 r9=-2 r10=10 r11=-1 r12=-4
   r13=-14 r14=3 r15=1 r16=12 r17=-6 r18=1 l0=-9 c0=-3 sum=23238 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Fields of signed types (int is signed, as signed int and signed char
   are) read back with their sign: into int, signed char and long, in
   arithmetic and shifts, compared with negative values (a one-bit field
   with -1), updated by compound assignments that wrap within the field,
   converted to float, through a pointer and in a local structure;
   unsigned fields beside them stay unsigned. */
struct s { signed int a : 3; int b : 5; unsigned int c : 4; signed char d : 4; int e : 1; };
struct s x;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18;
volatile float fv;
volatile long l0;
volatile signed char c0;
volatile int sum;
volatile unsigned char y = 7, k = 3;
volatile int m = -5;

void fold(int v) { sum = sum * 31 + v; }

int local(int i)
{
    struct s l;
    l.a = i;
    l.b = i * 5;
    l.d = -i;
    fold(l.a);
    fold(l.b);
    fold(l.d * 3);
    fold(l.b < m);
    l.b -= 20;
    fold(l.b);
    return l.a + l.b + l.d;
}

void viaptr(struct s *p)
{
    p->b = 15;
    p->b += k;
    r13 = p->b;
    r14 = p->a - p->d;
}

void main(void)
{
    int i;
    x.a = -3;
    x.b = -9;
    x.c = 12;
    x.d = -8;
    x.e = -1;
    r0 = x.a;
    r1 = x.b;
    r2 = x.c;
    r3 = x.d;
    r4 = x.e;
    l0 = x.b;
    c0 = x.a;
    fv = x.c;
    r16 = fv;
    fv = x.a;
    r17 = fv * 2;
    r5 = x.a * 3 + x.b;
    r6 = x.b >> 1;
    r7 = (x.a < 0) + 2 * (x.b == -9) + 4 * (x.d < m) + 8 * (x.c > y) + 16 * (x.e < 0);
    r8 = x.b + x.c;
    x.b += y;
    r9 = x.b;
    x.b -= 20;
    r10 = x.b;
    x.a *= m;
    r11 = x.a;
    x.d >>= 1;
    r12 = x.d;
    viaptr(&x);
    if (x.b < 0)
        r15 = 1;
    r18 = (x.e == -1) + 2 * (x.e != -1) + 4 * (x.e == 0);
    if (x.e != -1)
        r18 += 8;
    for (i = -4; i < 4; i++)
        fold(local(i));
}
