/* expect r1=32359 r2=11463 r5=10942 r6=144 */
/* Switches on bytes promoted to int: unsigned and signed bytes whose
   cases all fit the byte, the ends of its range and the default; a member
   read through a pointer, as a state machine keeps it, with a switch on
   a signed member nested in one of its cases. */
volatile unsigned char ub[7] = {0, 1, 2, 3, 200, 254, 255};
volatile signed char sb[6] = {-128, -1, 0, 5, 126, 127};
struct machine {
    unsigned char phase;
    signed char step;
};
struct machine m = {0, -2};
volatile unsigned int r1, r2, r5, r6;

static unsigned char ucase(unsigned char v)
{
    switch (v) {
    case 0: return 10;
    case 1: return 11;
    case 3: return 13;
    case 200: return 20;
    case 255: return 25;
    default: return 99;
    }
}

static int scase(signed char v)
{
    switch (v) {
    case -128: return -1;
    case -1: return -2;
    case 0: return 3;
    case 127: return 7;
    default: return 9;
    }
}

static int advance(struct machine *p)
{
    switch (p->phase) {
    case 0:
        p->phase = 1;
        return 1;
    case 1:
        p->phase = 2;
        return 2;
    case 2:
        switch (p->step) {
        case -2:
            p->step = 0;
            return 5;
        default:
            p->phase = 0;
            return 6;
        }
    default:
        p->phase = 0;
        return 9;
    }
}

void main(void)
{
    unsigned char i;
    unsigned int a = 0, b = 0, e = 0;
    for (i = 0; i < 7; i++) {
        a = a * 7 + ucase(ub[i]);
    }
    for (i = 0; i < 6; i++) {
        b = b * 11 + scase(sb[i]);
    }
    for (i = 0; i < 7; i++)
        e = e * 10 + advance(&m);
    r1 = a;
    r2 = b;
    r5 = e;
    m.phase = 7;
    r6 = advance(&m) * 16 + m.phase;
}
