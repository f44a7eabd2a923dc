/* expect r0=12 r1=1 r2=0 r3=3 r4=60 */
/* unsigned char products, quotients and remainders through ___bmul and
   ___lbdiv. */
volatile unsigned char a = 30, b = 18, c = 2;
volatile unsigned char r0, r1, r2, r3, r4;

void main(void)
{
    r0 = a % b;
    r1 = a / b;
    r2 = a % 5;
    r3 = a / 10;
    r4 = a * c;
}
