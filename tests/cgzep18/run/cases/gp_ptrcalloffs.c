/* expect r0=80 r1=20 r2=70 r3=4 r4=40 r6=7 */
/* options --stack=hybrid */
/* options --stack=reentrant */
/* Pointer-valued calls with an offset added or taken away: as two
   arguments of one call (both results held at once), stored, read
   through, by a variable offset, and byte pointers. */
volatile int r0, r1, r2, r4;
volatile unsigned char r3, r6;
int arr[4] = {10, 20, 30, 40};
unsigned char bytes[5] = {1, 2, 3, 4, 5};
int *pp;
unsigned char *cp;
volatile int k = 3;

int *g(int i) { return &arr[i]; }
unsigned char *gc(unsigned char i) { return &bytes[i]; }
int f(int *a, int *b) { return *a + *b * 2; }

void main(void)
{
    r0 = f(g(1), g(1) + 1);
    pp = g(2) - 1;
    r1 = *pp;
    r2 = f(g(0) + 2, g(3) - 2);
    cp = gc(1) + 2;
    r3 = *cp;
    pp = g(0) + k;
    r4 = *pp;
    r6 = *(gc(4) - 1) + *(1 + gc(0) + 1);
}
