/* expect r0=3 r1=2 r2=1 r3=2 r4=4 r5=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A counter stepped inside a compare against a byte of a table in
   program memory, and against one read through a pointer: the stepped
   value on either side, in both senses, signed too, with a state whose
   value stays known. */
static unsigned char state;
static unsigned char ticks, laps;
static const unsigned char hold[4] = {3, 5, 2, 4};
unsigned char ram[4] = {2, 6, 1, 9};
static signed char sticks = -6;
static const signed char shold[2] = {-3, 5};
volatile unsigned char r0, r1, r2, r3, r4, r5;

unsigned char step(void)
{
    if (++ticks < hold[state])
        return 0;
    ticks = 0;
    return 1;
}

unsigned char lap(void)
{
    if (hold[2] <= ++laps)
        return 1;
    return 0;
}

unsigned char sstep(void)
{
    if (++sticks < shold[0])
        return 0;
    sticks = -6;
    return 1;
}

unsigned char until(unsigned char *p)
{
    unsigned char n = 0;
    while (++n != *p)
        ;
    return n;
}

void main(void)
{
    unsigned char i, k = 0;
    for (i = 0; i < 9; i++)
        k += step();
    r0 = k;
    r1 = lap() + lap() + lap();
    r2 = laps - 2;
    r3 = ticks + 2;
    r4 = until(&ram[1]) - 2;
    r5 = sstep() + sstep() + sstep() + sstep();
}
