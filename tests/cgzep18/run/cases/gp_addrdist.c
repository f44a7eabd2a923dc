/* expect r0=-3 r1=3 r2=-3 r3=3 r4=-3 r5=-7 r6=-2 r7=-199 r8=140 r9=-3 r10=2 r11=-4 r12=-2 l0=-3 l1=3 l2=-199 l3=199 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Distances of two addresses in one object, known when compiling:
   negative ones must keep their sign at every pointer size (arrays of
   ints, chars and structures, members, a const table, a large array),
   stored to int and long, and one to an element at a variable index of
   a function's own array. */
struct S { char x; int y; long z; int w[3]; };
int a[5];
char c[5];
char big[200];
struct S s, sa[4];
const int t[6] = {1, 2, 3, 4, 5, 6};
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12;
volatile long l0, l1, l2, l3;

int local(void)
{
    int la[5];
    la[0] = 0;
    return la - &la[la[0] + 3];
}

void main(void)
{
    r0 = a - &a[3];
    r1 = &a[4] - &a[1];
    r2 = c - &c[3];
    r3 = (char *)&s.z - (char *)&s.x;
    r4 = &c[1] - &c[4];
    r5 = (char *)&s.x - (char *)&s.z - 4;
    r6 = &sa[1] - &sa[3];
    r7 = big - &big[199];
    r8 = &big[190] - &big[50];
    r9 = t - &t[3];
    r10 = &s.w[2] - s.w;
    r11 = &sa[0].w[0] - &sa[0].w[4];
    l0 = a - &a[3];
    l1 = &c[4] - &c[1];
    l2 = &big[0] - &big[199];
    l3 = &big[199] - big;
    r12 = local() + 1;
}
