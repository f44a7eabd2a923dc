/* expect r0=2 r1=-2 r2=1 r4=4 r5=2 r6=-1 r7=-2 r8=1 r9=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Distances of pointers into one array, negative ones too: between two
   pointers, from a pointer to the array or to an element of it, of an
   element to a pointer, as a call's argument, and the addresses as
   integers. */
int a[4];
int *p, *q;
signed char c[4];
signed char *pc, *qc;
volatile int r0, r1, r2, r4, r5, r6, r7, r8, r9;

int same(int v) { return v; }

void main(void)
{
    p = &a[2];
    q = &a[0];
    pc = &c[1];
    qc = &c[2];
    r0 = p - q;
    r1 = q - p;
    r2 = &a[3] - p;
    r4 = (int)p - (int)a;
    r5 = same(p - a);
    r6 = pc - qc;
    r7 = same(q - p);
    r8 = p - &a[1];
    r9 = ((int)p - (int)&a[1]) / 2 + 1;
}
