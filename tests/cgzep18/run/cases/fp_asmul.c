/* expect a=0x90 b=-1386 c=0x2DC6C0 d=-90000000 e=0x38 */
/* x *= y of every integer width (the compound form at --opt=space), with
   a variable and a constant. */
volatile unsigned char a = 12, k1 = 12, e = 7;
volatile int b = -42, k2 = 33;
volatile unsigned short long c = 1000, k3 = 3000;
volatile long d = -30000, k4 = 3000;

void main(void)
{
    a *= k1;
    b *= k2;
    c *= k3;
    d *= k4;
    e *= 8;
}
