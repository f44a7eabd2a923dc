/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect rb=0x2314 rs=0x1C2D ri=0x71E5 rl=108 rt=6 rc=26 rf=7 */
/* A switch on a value that is not a variable of its own: a member read
   through a pointer (byte, signed byte, int, long), an element through a
   pointer at a variable index, a const table's element and a call's
   result. Each loop codes the cases taken as digits of a number. */
enum mode { IDLE, RUN, STOP, FAULT };
struct unit {
    unsigned char tag;
    enum mode mode;
    signed char delta;
    int code;
    long big;
    unsigned char hist[4];
};
struct unit units[4] = {
    { 1, RUN, -1, 1000, 70000L, { 3, 1, 2, 0 } },
    { 2, STOP, 5, -2, -1L, { 9, 9, 9, 9 } },
    { 3, IDLE, 0, 7, 65536L, { 2, 2, 1, 1 } },
    { 4, FAULT, -128, 0, 0L, { 0, 1, 2, 3 } },
};
const unsigned char table[5] = { 4, 0, 2, 200, 1 };
volatile unsigned int rb, rs, ri, rl, rt, rc;
volatile unsigned char rf;
unsigned char calls;

unsigned char byMode(struct unit *u)
{
    switch (u->mode) {
    case IDLE: return 1;
    case RUN: return 2;
    case STOP: return 3;
    default: return 4;
    }
}

unsigned char byDelta(const struct unit *u)
{
    switch (u->delta) {
    case -1: return 1;
    case 0: return 2;
    case -128: return 0xD;
    case 5: return 0xC;
    }
    return 0xF;
}

unsigned char byCode(struct unit *u)
{
    switch (u->code) {
    case 1000: return 7;
    case -2: return 1;
    case 0: return 5;
    case 255: return 9;
    }
    return 0xE;
}

unsigned char byBig(struct unit *u)
{
    switch (u->big) {
    case 70000L: return 1;
    case -1L: return 2;
    case 65536L: return 3;
    case 1L: return 4;
    }
    return 0;
}

unsigned char byHist(struct unit *u, unsigned char i)
{
    switch (u->hist[i]) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 9: return 9;
    }
    return 0;
}

unsigned char byTable(unsigned char i)
{
    switch (table[i]) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 4: return 5;
    }
    return 0xF;
}

unsigned char counter(void)
{
    return ++calls;
}

void main(void)
{
    unsigned char i;
    struct unit *p;
    for (i = 0, p = units; i < 4; i++, p++) {
        rb = (rb << 4) | byMode(p);
        rs = (rs << 4) | byDelta(p);
        ri = (ri << 4) | byCode(p);
    }
    for (i = 0; i < 4; i++)
        rl = (rl << 2) | byBig(&units[i]);
    /* hist of unit 0 at 0 and 3, of unit 1 at 2, of unit 2 at 2 */
    rt = byHist(&units[0], 0);
    rt = (rt << 2) | byHist(&units[0], 3);
    rt = (rt << 2) | byHist(&units[2], 2);
    rt = rt + 0 * byHist(&units[1], 2);
    for (i = 0; i < 5; i++)
        rc = rc + byTable(i);
    for (i = 0; i < 3; i++) {
        switch (counter()) {
        case 1: rf |= 1; break;
        case 2: rf |= 2; break;
        case 3: rf |= 4; break;
        default: rf |= 0x80; break;
        }
    }
}
