/* expect r0=3 r1=-1 r2=11 r3=149 r4=7 r5=-1 r6=10 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The distance of a 1-byte const pointer from the start of its table,
   guarded by a test of the pointer against null: a parameter, a local
   stepped through the table from its start (stored into a reentrant
   frame as the table's address), a local set at a found element, and a
   callee's pointer result. */
static const unsigned char digits[] = "0123456789abcdef";
volatile unsigned char k = 3;
volatile int r0, r1, r2, r3, r4, r5, r6;

int idx(const unsigned char *p) { return p ? (int)(p - digits) : -1; }

int idx2(unsigned char c)
{
    const unsigned char *p = digits;
    while (*p && *p != c)
        p++;
    return *p ? (int)(p - digits) : -1;
}

static int idx3(unsigned char c)
{
    const unsigned char *p = 0;
    unsigned char i;
    for (i = 0; i < 16; i++)
        if (digits[i] == c) {
            p = &digits[i];
            break;
        }
    return p ? (int)(p - digits) : -1;
}

const unsigned char *find(unsigned char c)
{
    const unsigned char *p;
    for (p = digits; p < digits + 16; p++)
        if (*p == c)
            return p;
    return 0;
}

int pos(unsigned char c)
{
    const unsigned char *p = find(c);
    return p ? (int)(p - digits) : -1;
}

void main(void)
{
    const unsigned char *q = digits + k;
    r0 = idx(digits + k);
    r1 = idx(0);
    r2 = idx2('c') + idx2('z');
    r3 = idx3('f') * 10 + idx3('q');
    r4 = pos('7');
    r5 = pos('x');
    q += 7;
    r6 = q ? (int)(q - digits) : -1;
}
