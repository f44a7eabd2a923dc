/* expect r0=-30000 r1=1234 */
/* warnings allowed */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A run-time routine that calls another, used in main and in the
   low-priority interrupt: the interrupt's copy calls the interrupt's copy
   of its callee (the copies' advisories are expected). */
volatile int ia = -30000, ib = 1234;
volatile float f0, j0;
volatile int r0, r1, i0;

void interrupt low_priority tick(void)
{
    j0 = ia;
    i0 = j0;
}

void main(void)
{
    f0 = ia;
    r0 = f0;
    f0 = ib;
    r1 = f0;
}
