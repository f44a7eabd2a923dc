/* expect ub_m=36625 sb_m=36625 ui_m=36625 si_m=36625 pb_m=36625 pi_m=36625 pp_m=20861 */
/* Ordered compares of a variable with an element read through a pointer
   or from a table in program memory, the element on either side: bytes
   and ints, signed and unsigned, at the sign change and the carries, each
   as a branch on every pair of edge values. */
volatile unsigned int ub_m, sb_m, ui_m, si_m, pb_m, pi_m, pp_m;
unsigned char ub[6] = {0, 1, 127, 128, 254, 255};
signed char sb[6] = {-128, -127, -1, 0, 1, 127};
unsigned int ui[6] = {0, 255, 256, 32767, 32768, 65535};
int si[6] = {-32767 - 1, -256, -1, 0, 255, 32767};
static const signed char pb[6] = {-128, -2, -1, 0, 2, 127};
static const int pi[6] = {-32767 - 1, -255, -1, 0, 256, 32767};

static unsigned char ub_cmp(const unsigned char *a, unsigned char j, unsigned char v)
{
    unsigned char m = 0;
    if (a[j] > v)
        m |= 1;
    if (v > a[j])
        m |= 2;
    if (a[j] >= v)
        m |= 4;
    if (v <= a[j - 1 + 1])
        m |= 8;
    return m;
}

/* The same four compares of an element E with v. */
#define CMPS(NAME, PARAMS, E)                                                  \
    static unsigned char NAME PARAMS                                           \
    {                                                                          \
        unsigned char m = 0;                                                   \
        if (E > v)                                                             \
            m |= 1;                                                            \
        if (v > E)                                                             \
            m |= 2;                                                            \
        if (E >= v)                                                            \
            m |= 4;                                                            \
        if (v <= E)                                                            \
            m |= 8;                                                            \
        return m;                                                              \
    }

CMPS(sb_cmp, (const signed char *a, unsigned char j, signed char v), a[j])
CMPS(ui_cmp, (const unsigned int *a, unsigned char j, unsigned int v), a[j])
CMPS(si_cmp, (const int *a, unsigned char j, int v), a[j])
CMPS(pb_cmp, (unsigned char j, signed char v), pb[j])
CMPS(pi_cmp, (unsigned char j, int v), pi[j])

/* Both operands through the one pointer register: one goes through a
   temporary, read before the other moves the pointer. */
static unsigned char pp_cmp(const int *a, unsigned char i, unsigned char j)
{
    unsigned char m = 0;
    if (a[i] > a[j])
        m |= 1;
    if (a[i] <= a[j])
        m |= 2;
    return m;
}

void main(void)
{
    unsigned char i, j;
    unsigned int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    for (i = 0; i < 6; i++)
        for (j = 0; j < 6; j++) {
            a = a * 3 + ub_cmp(ub, j, ub[i]);
            b = b * 3 + sb_cmp(sb, j, sb[i]);
            c = c * 3 + ui_cmp(ui, j, ui[i]);
            d = d * 3 + si_cmp(si, j, si[i]);
            e = e * 3 + pb_cmp(j, pb[i]);
            f = f * 3 + pi_cmp(j, pi[i]);
            g = g * 5 + pp_cmp(si, i, j);
        }
    ub_m = a;
    sb_m = b;
    ui_m = c;
    si_m = d;
    pb_m = e;
    pi_m = f;
    pp_m = g;
}
