/* expect r0=23 r1=32 r2=11 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The address of an auto stored into a table of pointers at a computed
   index, the table large enough to cross a bank boundary, and read back
   through it: on the software stack the frame address goes through fsr0. */
unsigned char pad[200];
int *tab[140];
volatile unsigned char vi = 3, vj = 137;
volatile int r0, r1, r2;

int f(int n)
{
    int a = n, b = n * 2;
    unsigned char i = vi, j = vj;
    tab[i] = &a;
    tab[j] = &b;
    tab[i + 1] = &b;
    *tab[i] += 5;
    r1 = *tab[j] + *tab[i + 1] + a - 3;
    return a + *tab[i];
}

void main(void)
{
    pad[vi] = 1;
    r2 = pad[3] + 10;
    r0 = f(6) + 1;
}
