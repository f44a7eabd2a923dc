/* expect r0=25 r1=200 r2=9 r3=201 r4=400 r5=7 r6=90001 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Addresses of elements at variable indexes returned on the software
   stack: a 1-byte pointer into bank 0 returned as the function's 2-byte
   one (its high byte 0), word and long elements, 3-byte structures (the
   index scaled by the multiplication routine), an address stored on the
   frame first, and one returned through a recursion (on the software
   stack under the hybrid model). The values are read through the
   pointers inside expressions and written through one. */
volatile int r0, r1, r2, r3, r4, r5;
volatile long r6;
volatile int in1 = 1, in2 = 2, in3 = 3;
unsigned char ctab[5] = {10, 11, 12, 13, 14};
int tab[4] = {100, 200, 300, 400};
long ltab[3] = {70000, 80000, 90000};
struct pt {
    int x;
    unsigned char c;
} ptab[3] = {{1, 2}, {3, 4}, {5, 6}};
unsigned char gk;

unsigned char *cat(int i) { return &ctab[i]; }
unsigned char *catg(void) { return &ctab[gk]; }
int *at(int i) { return &tab[i]; }
long *lat(unsigned char i) { return &ltab[i]; }
struct pt *pat(int i) { return &ptab[i]; }

int *stored(int i)
{
    int *q;
    q = &tab[i];
    *q += 1;
    return q;
}

int *walk(int n, int i)
{
    if (n == 0)
        return &tab[i];
    return walk(n - 1, i + 1);
}

void main(void)
{
    gk = in3;
    r0 = *cat(in2) + *catg();        /* 12 + 13 */
    r1 = *at(in3) - *at(in1);        /* 400 - 200 */
    r6 = *lat(in2) + 1;
    r2 = pat(in2)->x + pat(in1)->c;  /* 5 + 4 */
    r3 = *stored(in1);               /* tab[1] + 1 */
    r4 = *walk(in2, in1);            /* tab[3] */
    *at(0) = 7;
    r5 = tab[0];
}
