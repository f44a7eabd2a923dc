/* expect r0=24 r1=49 r2=24 r3=4 r4=1 r5=0 */
/* More string literals than the small const page holds (300 bytes): they
   go to the larger const model with their reads, and the program links. */
volatile unsigned char k;
volatile int r0, r1, r2, r3, r4, r5;

static const char *pick(unsigned char i)
{
    switch (i) {
        case 0: return "s00-s00-s00-s00-s00-s00-";
        case 1: return "s01-s01-s01-s01-s01-s01-";
        case 2: return "s02-s02-s02-s02-s02-s02-";
        case 3: return "s03-s03-s03-s03-s03-s03-";
        case 4: return "s04-s04-s04-s04-s04-s04-";
        case 5: return "s05-s05-s05-s05-s05-s05-";
        case 6: return "s06-s06-s06-s06-s06-s06-";
        case 7: return "s07-s07-s07-s07-s07-s07-";
        case 8: return "s08-s08-s08-s08-s08-s08-";
        case 9: return "s09-s09-s09-s09-s09-s09-";
        case 10: return "s10-s10-s10-s10-s10-s10-";
        case 11: return "s11-s11-s11-s11-s11-s11-";
    }
    return "";
}

static unsigned char len(const char *s)
{
    unsigned char n = 0;
    while (*s++)
        n++;
    return n;
}

void main(void)
{
    const char *p;
    k = 11;
    p = pick(k);
    r0 = len(p);
    r1 = p[1];
    r2 = len(pick(0));
    r3 = p[2] - '0' + 3;
    r4 = p[2] - '0';
    k = 12;
    r5 = len(pick(k));
}
