/* warnings allowed */
/* expect r0=-43 r1=65493 r2=99 r3=99 */
/* A compare that only the known values of the locals decide (l1 is 0, so
   x < 0u is false) folds to a constant after code was first chosen for it;
   the shift by that count of 0 then makes the constant node the type of a
   conversion, which must not emit the compare it was before. */
unsigned char g0 = 213;
unsigned int g1 = 45411;
volatile long r0, r2;
volatile unsigned r1, r3;

void wide(void)
{
    long l0 = g0;
    int l1 = 0;
    l0 = (long)((signed char)g0 << (((g0 < l0) < (unsigned long)(g1 & l1)) & 7));
    g1 = l0;
    g0 = 99;
    r0 = l0;
}

void narrow(void)
{
    long l0 = g0;
    int l1 = 0;
    l0 = (long)((signed char)g0 << (((g0 < l0) < (unsigned)l1) & 7));
    g1 = l0;
    g0 = 7;
    r2 = l0;
}

void main(void)
{
    wide();
    r1 = g1;
    narrow();
    r3 = g1;
}
