/* expect g0=48 g1=243 g2=145 g3=4 g4=110 g5=254 g6=34 g7=254 g8=12 g9=11 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Byte-valued functions tested by their callers for zero: predicates
   that return a carry as 0 or 1 (ranges, compares of both signednesses),
   a masked value made 1, a value returned as it is, and a function with a
   literal on one path. Edge operands 0, 0x7f, 0x80, 0xff, volatile and in
   other banks; a caller that tests the sign of the value. */
typedef unsigned char UC;
typedef signed char SC;
volatile UC pad[300];
volatile UC vin[8] = {0, 0x7f, 0x80, 0xff, '0', '9', 0x2f, 0x3a};
volatile UC mask = 0x81;
volatile UC g0, g1, g2, g3, g4, g5, g6, g7, g8, g9;
UC far_bank[4] = {0x80, 0, 1, 0xfe};

static UC is_digit(UC c) { return c >= '0' && c <= '9'; }
static UC at_least(UC a, UC b) { return a >= b; }
static UC below(UC a, UC b) { return a < b; }
static UC sbelow(SC a, SC b) { return a < b; }
static UC any_of(UC v) { return (v & mask) != 0; }
static UC same(UC v) { return v; }
static UC odd_or_five(UC v)
{
    if (v & 1)
        return 5;
    return (UC)(v >> 1);
}

void main(void)
{
    UC i, n;
    for (i = 0; i < 8; i++) {
        UC c = vin[i];
        n = (UC)(i * 8 < 64 ? i * 8 : 0);
        if (is_digit(c))
            g0 |= (UC)(1 << i);
        if (!at_least(c, 0x80))
            g1 |= (UC)(1 << i);
        if (below(c, far_bank[i & 3]))
            g2 |= (UC)(1 << i);
        if (sbelow((SC)c, (SC)far_bank[(i + 1) & 3]))
            g3 |= (UC)(1 << i);
        if (any_of(c))
            g4 |= (UC)(1 << i);
        if (same(c))
            g5 |= (UC)(1 << i);
        if (!same(far_bank[i & 3]))
            g6 |= (UC)(1 << i);
        if (odd_or_five(c))
            g7 |= (UC)(1 << i);
        if ((SC)same(c) < 0)
            g8 |= (UC)(1 << i);
        while (is_digit(c) && n < 200) {
            g9++;
            c++;
            n++;
        }
    }
    pad[0] = g9;
}
