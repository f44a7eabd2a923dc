/* expect r0=7 r1=0x0305 r2=12 */
/* Autos of the compiled stack: a byte and a word kept across statements,
   an auto of a called function. */
volatile unsigned char g = 4;
volatile unsigned char r0, r2;
volatile unsigned int r1;

void f(void)
{
    unsigned char x = g;
    r0 = x + 3;
}

void main(void)
{
    unsigned int w = 0x0300;
    unsigned char b = 5;
    f();
    w += b;
    r1 = w;
    b = r0 + b;
    r2 = b;
}
