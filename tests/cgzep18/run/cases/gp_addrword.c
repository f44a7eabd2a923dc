/* expect r1=1234 r2=-77 r3=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The address of a global stored into an integer: read back through the
   integer turned into a pointer again, and compared with a pointer's
   address as an integer. */
int a[4];
signed char s[3];
int *p;
volatile int r0, r1, r2, r3;
volatile unsigned int u0;

void main(void)
{
    a[0] = 1234;
    s[0] = -77;
    p = a;
    r0 = (int)a;
    r1 = *(int *)r0;
    u0 = (unsigned int)s;
    r2 = *(signed char *)u0;
    r3 = r0 == (int)p;
}
