/* expect r0=-5 r1=200 r2=-3 */
/* Integers of a byte and a word to float and back: the routines' results
   are wider than their parameters. */
volatile signed char c = -5;
volatile unsigned char u = 200;
volatile int i = -3;
volatile long r0, r1, r2;
volatile float f;

void main(void)
{
    f = c;
    r0 = (long)f;
    f = u;
    r1 = (long)f;
    f = i;
    r2 = (long)f;
}
