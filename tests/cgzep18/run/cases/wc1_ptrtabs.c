/* expect r0=0x5678 r1=0x1234 r2=2 r3=1 r4=0x68AC r5=0x0009 r6=0x0077 r7=0x1111 r8=4 r9=0x21 r10=0x09AB r11=0x0002 r12=3 r13=0x3333 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Tables of pointers whose elements are 1 byte (every target in bank 0)
   and 2 bytes (a target in a large array): read at constant and variable
   indexes, written without touching the neighbour behind the table,
   walked with a pointer to pointer (*pp++, pp[i], a difference of two),
   sized with sizeof (of the table, of an element and of a step), and a
   whole table copied inside a structure. */
int a = 0x1234, b = 0x5678, c = 9;
int *t[2] = {&a, &b};
int *u[3];
volatile int guard = 0x0077;
int big[200];
int *w[2];
volatile int after = 0x1111;
struct holder {
    int *p[3];
};
struct holder h1, h2;
volatile unsigned char one = 1, two = 2;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;

static int sum(int **pp, unsigned char n)
{
    int s = 0;
    while (n--)
        s += **pp++;
    return s;
}

void main(void)
{
    int **pp, **qq, **tp;
    unsigned char i;

    r0 = *t[1];
    r1 = *t[one - 1];
    r2 = sizeof t;
    r3 = sizeof t[0];
    u[0] = &c;
    u[1] = &b;
    u[two] = &a;
    r4 = sum(u + 1, 2);
    r5 = *u[0];
    r6 = guard;
    big[10] = 0x09AB;
    w[0] = &c;
    w[1] = &big[10];
    r7 = after;
    r8 = sizeof w;
    pp = &w[0];
    qq = &w[one];
    r9 = (int)(sizeof *pp * 16 + (qq - pp));
    r10 = *pp[one];
    for (i = 0; i < 3; i++)
        h1.p[i] = u[i];
    h2 = h1;
    r11 = (int)(sizeof h2.p / sizeof h2.p[0]) - (int)(&qq[1] - &qq[0]);
    r12 = 0;
    for (tp = t; tp < t + 2; ++tp)
        r12 += **tp == 0x1234 ? 1 : 2;
    r13 = *h2.p[0] + *h2.p[1] + *h2.p[2] - 0x68AC - 9 + 0x3333;
}
