/* expect r2=2 r4=1 r5=1 r6=6 r7=1 r8=-1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Compares of pointers with elements' addresses, of a const table and
   at variable indexes, and distances of structure pointers and of
   pointers converted to char pointers. */
struct S { char x; int y; int w[3]; } sa[3];
const int t[4] = {1, 2, 3, 4};
int a[5];
int *p;
const int *cp;
struct S *sp;
volatile int i1 = 1;
volatile int r2, r4, r5, r6, r7, r8;

int h(int *x) { return x == &a[1]; }

void main(void)
{
    p = &a[3];
    cp = &t[2];
    sp = &sa[2];
    r2 = sp - sa;
    r4 = cp == &t[2];
    r5 = h(&a[i1]);
    r6 = (char *)p - (char *)a;
    r7 = p != &a[i1];
    r8 = &sa[i1] - sp;
}
