/* expect r0=3 r1=7 r2=-2 r3=3 r4=0x1F0 r5=5 r6=0x0F r7=-32768 r8=2 */
/* options --stack=reentrant */
/* options --stack=compiled */
/* A compound assignment to an auto or a parameter used as a value (in a
   condition, stored, as an operand) and a word pre-increment or
   pre-decrement tested in a condition: in a reentrant function the step
   comes first, and the value is the variable's after it. */
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8;
volatile int seed = 12;
volatile unsigned char bseed = 0x3C;

int counts(int n)
{
    int steps = 0;
    while ((n -= 3) != 0)      /* 9 6 3, then 0 */
        steps++;
    return steps;
}

int values(int n)
{
    int m = n, s;
    unsigned char b = bseed;
    if ((m -= 5) == 7)
        r1 = m;
    s = (m -= 9);              /* -2 */
    r2 = s;
    if ((b &= 0x0F) == 0x0C)   /* 0x0C */
        r6 = (b |= 3);         /* 0x0F */
    r4 = (m += 33) << 4;       /* 31 << 4 */
    return (n ^= 15) - 0;      /* 12 ^ 15 = 3 */
}

int wordSteps(int w)
{
    int hits = 0;
    if (++w)                   /* -1 becomes 0: not taken */
        hits += 10;
    if (++w)                   /* 1 */
        hits++;
    if (--w == 0)              /* 0 */
        hits++;
    w = 0x7FFF;
    if (++w < 0)               /* wraps */
        r7 = w;
    return hits;
}

void main(void)
{
    r0 = counts(seed);
    r3 = values(seed);
    r5 = (int)(unsigned char)(bseed - 0x37);
    r8 = wordSteps(-1);
}
