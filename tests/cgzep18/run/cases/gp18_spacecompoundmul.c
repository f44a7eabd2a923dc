/* expect r0=7494 r1=56964 r2=6 r3=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* An arm of ?: that stores a product of an int and a widened byte into
   its own destination, folded to l *= x after the rewrite into routine
   calls had run (a 712 when optimised for space): the product is made in
   line as l = l * x. A quotient and a remainder beside it. */
volatile unsigned int r0, r1, r2, r3;
signed char g0 = -5;
unsigned char g1 = 7;
void main(void)
{
    unsigned int l = 300, m = 60000, n = 1000;
    unsigned char i;
    for (i = 0; i < 2; i++)
        l = (unsigned int)(0xFFFFFFFFUL ^ (unsigned long)(l * (unsigned int)g0 > 21659u ? l * (unsigned int)g0 : 21659u));
    r0 = l;
    m = (unsigned int)(0xFFFFFFFFUL ^ (unsigned long)(m / (unsigned int)g1 > 5u ? m / (unsigned int)g1 : 5u));
    r1 = m;
    n = (unsigned int)(0xFFFFFFFFUL ^ (unsigned long)(n % (unsigned int)g1 > 2u ? n % (unsigned int)g1 : 2u));
    r2 = (unsigned int)~n;
    r3 = g0 == -5;
    g0 = (signed char)r3;
    g1 = (unsigned char)r3;
}
