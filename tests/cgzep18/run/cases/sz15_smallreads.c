/* expect r0=8 r1=525 r2=12 r3=69 r4=122 r5=52 r6=1 r7=-340 r8=2 r9=255 */
/* Reads of small const data in the forms a program mixes: pointer walks
   in loops (the first read at a function's entry or at a loop head),
   string literals, an indexed table, a pointer the callee returns and the
   caller reads through, a table of pointers, reads after calls. The page
   of the table pointer is set once for all of them. */
static const char digits[] = "0123456789ABCDEF";
static const unsigned char weights[6] = {1, 3, 7, 9, 250, 255};
static const char *const names[3] = {"alpha", "be", ""};
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;

static unsigned char len(const char *s)
{
    unsigned char n = 0;
    while (*s++)
        n++;
    return n;
}

static int sum_w(void)
{
    int s = 0;
    unsigned char i;
    for (i = 0; i < 6; i++)
        s += weights[i];
    return s;
}

static const char *find(const char *s, char c)
{
    for (; *s; s++)
        if (*s == c)
            return s;
    return 0;
}

static char hexd(unsigned char v) { return digits[v & 15]; }

static int parse(const char *s)
{
    int v = 0, sign = 1;
    if (*s == '-') {
        sign = -1;
        s++;
    }
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (*s++ - '0');
    return v * sign;
}

void main(void)
{
    const char *p = find(digits, 'C');
    r0 = len("firmware");
    r1 = sum_w();
    r2 = (int)(p - digits);
    r3 = hexd(0xBE);
    p = find("xyz", 'z');
    r4 = *p;
    r5 = len(names[0]) * 10 + len(names[1]) + len(names[2]);
    r6 = find(digits, 'G') == 0;
    r7 = parse("-340x");
    r8 = len(find(digits, 'E'));
    r9 = weights[len(names[2]) + 5];
}
