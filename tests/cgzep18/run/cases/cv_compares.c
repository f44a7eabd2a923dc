/* expect r0=3 r1=1 r2=1 r3=2 r4=1 r5=1 r6=0 r7=1 r8=4 r9=2 r10=1 r11=3 r12=4 r13=1 */
/* The updated value compared: with a table element at a variable index
   (signed and unsigned), with a variable on either side, signed below
   zero, and a word against a constant. */
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;
unsigned char ram[4] = {9, 8, 7, 6};
unsigned int wram[2] = {0x1000, 0x0FFF};

volatile unsigned char one = 1, two = 2, four = 4;
volatile signed char sone = 1;
volatile unsigned int w1003 = 1003;
const unsigned char hold[4] = {3, 5, 2, 4};

void main(void)
{
    unsigned char t, i, c, y;
    signed char k, s;
    unsigned int m;

    /* ++t < hold[i]: counts up to the table's value */
    i = 0; t = 0; c = 0;
    while (++t < hold[i])
        c++;
    r0 = c + 1;            /* t stops at 3: two passes, and one */
    k = sone;
    t = 0;
    r1 = 0;
    if ((t += 5) >= hold[k])
        r1 = 1;
    y = two;
    t = one;
    r2 = 0;
    if ((t += 1) == y)
        r2 = 1;
    r3 = t;
    y = four;
    t = two;
    r4 = 0;
    if ((t += 1) < y)
        r4 = 1;
    r5 = 0;
    if (y > (t -= 1))      /* 4 > 2 */
        r5 = 1;
    r6 = 0;
    if ((t += 3) > y)      /* 5 > 4, then t is 5 */
        r6 = 1;
    r6 = r6 - 1;           /* 0 */
    r7 = 0;
    if ((t -= 1) <= y)     /* 4 <= 4 */
        r7 = 1;
    s = sone;
    r8 = 0;
    if ((s -= 3) < 0)
        r8 = 4;
    r9 = 0;
    if ((s += 2) >= 0)     /* 0 */
        r9 = 2;
    m = w1003;
    c = 0;
    while ((m -= 1) >= 1000)
        c++;
    r10 = c - 2;           /* 1002, 1001, 1000 pass */
    r11 = m == 999 ? 3 : 0;
    /* against an element through fsr0 */
    i = one;
    t = 3;
    c = 0;
    while ((t += 1) != ram[i])
        c++;
    r12 = c;                /* 4 .. 7 */
    m = 0x0FFE;
    r13 = 0;
    if ((m += 2) >= wram[0])
        r13 = 1;
}
