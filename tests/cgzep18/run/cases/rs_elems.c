/* expect r0=74 r1=118 */
/* options --stack=reentrant */
/* Elements of frame arrays set from the routines' results at variable
   indexes, and read back. */
volatile int r0, r1;
volatile int in3 = 3;
int f(int n)
{
    int a[4];
    unsigned char b[3];
    int i, s;
    for (i = 0; i < 4; i++)
        a[i] = (i + n) * (i - 1);
    for (i = 0; i < 3; i++)
        b[i] = (unsigned char)i * (unsigned char)n;
    s = a[3] + a[2];
    s += a[1] + a[0];
    s += b[2] * 10;
    return s;
}
void main(void)
{
    r0 = f(in3);
    r1 = f(5);
}
