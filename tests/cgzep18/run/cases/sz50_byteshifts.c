/* expect bad=0 first=255 checks=1260 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte shifted by every constant count, 0 to 9, left and right,
   unsigned and signed (the right shift keeps the sign): in place and into
   another byte (from 8 on written x = x >> k, since x >>= k draws a
   warning there), on globals in and out of the access bank, volatile ones,
   locals (on the frame where the stack model puts them there) and through
   a pointer (from 0 to 7). Each result is checked against a table made outside. */
volatile unsigned char pad[250];
/* The shifts into fu2 and fs2 leave fu and fs as plain sources, while other checks shift fu and fs
   in place, so both forms are tried on this side of pad. */
unsigned char fu, fu2; /* past pad: outside the access bank */
signed char fs, fs2;
unsigned char gu, gu2;
signed char gs, gs2;
/* Volatile, so the store of the operand, the read for the shift and the store of the result each
   have to take place, and the known value can't be carried from one to the next. */
volatile unsigned char vu;
volatile signed char vs;
/* Only cells[1] and cells[2] are used, as the targets of p and q in the COUNT functions. */
unsigned char cells[3];
/* Volatile, so that the indexes three - 2 = 1 and one + 1 = 2 are worked out at run time and the
   pointers into cells can't be folded to fixed addresses. */
volatile unsigned char three = 3, one = 1;
/* Zero, the lowest bit alone, the largest positive signed char, the sign bit alone and all ones
   (255, or -1 when signed). The position here is the column in the w_ tables, so a change of order
   or length has to be made in all four. */
const unsigned char vals[5] = {0x00, 0x01, 0x7f, 0x80, 0xff};
/* 255 in first means that no mismatch has been recorded; bad counts the mismatches. */
volatile unsigned char bad, first = 255;
/* Wider than a byte because the total of 1260 doesn't fit in one. */
volatile unsigned int checks;
/* Unsigned right shifts: the row is the count, the column the index into vals. Row 3 turns 0x80
   into 0x10; from row 8 on every bit has gone. */
const unsigned char w_ur[10][5] = {
    {0x00, 0x01, 0x7f, 0x80, 0xff},
    {0x00, 0x00, 0x3f, 0x40, 0x7f},
    {0x00, 0x00, 0x1f, 0x20, 0x3f},
    {0x00, 0x00, 0x0f, 0x10, 0x1f},
    {0x00, 0x00, 0x07, 0x08, 0x0f},
    {0x00, 0x00, 0x03, 0x04, 0x07},
    {0x00, 0x00, 0x01, 0x02, 0x03},
    {0x00, 0x00, 0x00, 0x01, 0x01},
    {0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00}
};
/* Left shifts cut to the low byte: 0x80 << 1 is 0x100 as an int and is stored as 0x00, while 0x7f
   << 1 still fits as 0xfe. */
const unsigned char w_ul[10][5] = {
    {0x00, 0x01, 0x7f, 0x80, 0xff},
    {0x00, 0x02, 0xfe, 0x00, 0xfe},
    {0x00, 0x04, 0xfc, 0x00, 0xfc},
    {0x00, 0x08, 0xf8, 0x00, 0xf8},
    {0x00, 0x10, 0xf0, 0x00, 0xf0},
    {0x00, 0x20, 0xe0, 0x00, 0xe0},
    {0x00, 0x40, 0xc0, 0x00, 0xc0},
    {0x00, 0x80, 0x80, 0x00, 0x80},
    {0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00}
};
/* Signed right shifts, kept as bit patterns: 0x80 is -128, and -128 >> 3 is -16, or 0xf0. From row
   7 on only copies of the sign remain, so negative values stay at 0xff and the others at 0x00. */
const unsigned char w_sr[10][5] = {
    {0x00, 0x01, 0x7f, 0x80, 0xff},
    {0x00, 0x00, 0x3f, 0xc0, 0xff},
    {0x00, 0x00, 0x1f, 0xe0, 0xff},
    {0x00, 0x00, 0x0f, 0xf0, 0xff},
    {0x00, 0x00, 0x07, 0xf8, 0xff},
    {0x00, 0x00, 0x03, 0xfc, 0xff},
    {0x00, 0x00, 0x01, 0xfe, 0xff},
    {0x00, 0x00, 0x00, 0xff, 0xff},
    {0x00, 0x00, 0x00, 0xff, 0xff},
    {0x00, 0x00, 0x00, 0xff, 0xff}
};
/* The same bytes as w_ul, since the sign affects only the bits above the stored byte: -1 << 3 is
   -8, or 0xf8, just as 0xff << 3 is 0x7f8 cut to 0xf8. */
const unsigned char w_sl[10][5] = {
    {0x00, 0x01, 0x7f, 0x80, 0xff},
    {0x00, 0x02, 0xfe, 0x00, 0xfe},
    {0x00, 0x04, 0xfc, 0x00, 0xfc},
    {0x00, 0x08, 0xf8, 0x00, 0xf8},
    {0x00, 0x10, 0xf0, 0x00, 0xf0},
    {0x00, 0x20, 0xe0, 0x00, 0xe0},
    {0x00, 0x40, 0xc0, 0x00, 0xc0},
    {0x00, 0x80, 0x80, 0x00, 0x80},
    {0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00}
};

/* Takes both values as unsigned char, so signed results are compared by bit pattern: a result of
   -16 matches the table's 0xf0. */
void chk(unsigned char got, unsigned char want)
{
    if (got != want) {
        bad++;
        /* Keeps the earliest mismatch, as the low byte of its zero-based number: check 300 would
           be recorded as 44. */
        if (first == 255)
            first = (unsigned char)checks;
    }
    /* Counted after the compare, so the first check is number 0, and counted on a match too, so
       the total shows that the whole sequence ran. */
    checks++;
}

/* K is pasted in as a literal, which keeps each shift count a compile-time constant; a loop over K
   would test variable counts instead. The operand is reloaded before each shift because the
   in-place forms overwrite it. One value takes 26 checks and one function 130, so check 300 is
   number 40 within by2: the second value, 0x01, at its fifteenth check, a >>= 2. */
#define COUNT(K)                                                              \
    void by##K(void)                                                          \
    {                                                                         \
        unsigned char i, a, b;                                                \
        signed char c, d;                                                     \
        unsigned char *p = &cells[three - 2];                                 \
        signed char *q = (signed char *)&cells[one + 1];                      \
        for (i = 0; i < 5; i++) {                                             \
            gu = vals[i]; gu >>= K; chk(gu, w_ur[K][i]);                      \
            gu = vals[i]; gu <<= K; chk(gu, w_ul[K][i]);                      \
            gs = (signed char)vals[i]; gs >>= K; chk((unsigned char)gs, w_sr[K][i]); \
            gs = (signed char)vals[i]; gs <<= K; chk((unsigned char)gs, w_sl[K][i]); \
            fu = vals[i]; fu2 = fu >> K; chk(fu2, w_ur[K][i]);                \
            fu = vals[i]; fu2 = fu << K; chk(fu2, w_ul[K][i]);                \
            fs = (signed char)vals[i]; fs2 = fs >> K; chk((unsigned char)fs2, w_sr[K][i]); \
            fs = (signed char)vals[i]; fs >>= K; chk((unsigned char)fs, w_sr[K][i]); \
            fu = vals[i]; fu >>= K; chk(fu, w_ur[K][i]);                      \
            fs = (signed char)vals[i]; fs2 = fs << K; chk((unsigned char)fs2, w_sl[K][i]); \
            vu = vals[i]; vu >>= K; chk(vu, w_ur[K][i]);                      \
            vs = (signed char)vals[i]; vs >>= K; chk((unsigned char)vs, w_sr[K][i]); \
            vs = (signed char)vals[i]; gs2 = vs >> K; chk((unsigned char)gs2, w_sr[K][i]); \
            vu = vals[i]; gu2 = vu << K; chk(gu2, w_ul[K][i]);                \
            a = vals[i]; a >>= K; chk(a, w_ur[K][i]);                         \
            a = vals[i]; a <<= K; chk(a, w_ul[K][i]);                         \
            c = (signed char)vals[i]; c >>= K; chk((unsigned char)c, w_sr[K][i]); \
            c = (signed char)vals[i]; c <<= K; chk((unsigned char)c, w_sl[K][i]); \
            a = vals[i]; b = a >> K; chk(b, w_ur[K][i]);                      \
            a = vals[i]; b = a << K; chk(b, w_ul[K][i]);                      \
            c = (signed char)vals[i]; d = c >> K; chk((unsigned char)d, w_sr[K][i]); \
            c = (signed char)vals[i]; d = c << K; chk((unsigned char)d, w_sl[K][i]); \
            *p = vals[i]; *p >>= K; chk(*p, w_ur[K][i]);                      \
            *p = vals[i]; *p <<= K; chk(*p, w_ul[K][i]);                      \
            *q = (signed char)vals[i]; *q >>= K; chk((unsigned char)*q, w_sr[K][i]); \
            *q = (signed char)vals[i]; *q <<= K; chk((unsigned char)*q, w_sl[K][i]); \
        }                                                                     \
    }

/* For counts at or past the width of a byte. They are still valid because the operand is promoted
   to int before the shift: 0xff << 8 is formed in 16 bits and its low byte, 0x00, is stored. There
   are no pointer checks here, so one value takes 22 checks and one function 110. */
#define WIDE(K)                                                                \
    void wide##K(void)                                                          \
    {                                                                         \
        unsigned char i, a, b;                                                \
        signed char c, d;                                                     \
        for (i = 0; i < 5; i++) {                                             \
            gu = vals[i]; gu = gu >> K; chk(gu, w_ur[K][i]);                      \
            gu = vals[i]; gu = gu << K; chk(gu, w_ul[K][i]);                      \
            gs = (signed char)vals[i]; gs = gs >> K; chk((unsigned char)gs, w_sr[K][i]); \
            gs = (signed char)vals[i]; gs = gs << K; chk((unsigned char)gs, w_sl[K][i]); \
            fu = vals[i]; fu2 = fu >> K; chk(fu2, w_ur[K][i]);                \
            fu = vals[i]; fu2 = fu << K; chk(fu2, w_ul[K][i]);                \
            fs = (signed char)vals[i]; fs2 = fs >> K; chk((unsigned char)fs2, w_sr[K][i]); \
            fs = (signed char)vals[i]; fs = fs >> K; chk((unsigned char)fs, w_sr[K][i]); \
            fu = vals[i]; fu = fu >> K; chk(fu, w_ur[K][i]);                      \
            fs = (signed char)vals[i]; fs2 = fs << K; chk((unsigned char)fs2, w_sl[K][i]); \
            vu = vals[i]; vu = vu >> K; chk(vu, w_ur[K][i]);                      \
            vs = (signed char)vals[i]; vs = vs >> K; chk((unsigned char)vs, w_sr[K][i]); \
            vs = (signed char)vals[i]; gs2 = vs >> K; chk((unsigned char)gs2, w_sr[K][i]); \
            vu = vals[i]; gu2 = vu << K; chk(gu2, w_ul[K][i]);                \
            a = vals[i]; a = a >> K; chk(a, w_ur[K][i]);                         \
            a = vals[i]; a = a << K; chk(a, w_ul[K][i]);                         \
            c = (signed char)vals[i]; c = c >> K; chk((unsigned char)c, w_sr[K][i]); \
            c = (signed char)vals[i]; c = c << K; chk((unsigned char)c, w_sl[K][i]); \
            a = vals[i]; b = a >> K; chk(b, w_ur[K][i]);                      \
            a = vals[i]; b = a << K; chk(b, w_ul[K][i]);                      \
            c = (signed char)vals[i]; d = c >> K; chk((unsigned char)d, w_sr[K][i]); \
            c = (signed char)vals[i]; d = c << K; chk((unsigned char)d, w_sl[K][i]); \
        }                                                                     \
    }

/* Eight functions of 130 checks and two of 110 make the expected 1260. A further count needs its
   own row in each w_ table, a call in main and a new total. */
COUNT(0)
COUNT(1)
COUNT(2)
COUNT(3)
COUNT(4)
COUNT(5)
COUNT(6)
COUNT(7)
WIDE(8)
WIDE(9)

void main(void)
{
    /* The only access to pad: a volatile store that gives the program a real use of the array that
       fu is meant to lie behind. */
    pad[0] = 1;
    /* The order of the calls fixes the number of each check: by0 has 0 to 129, by1 has 130 to 259,
       and so on. Moving a call changes what a value in first refers to. */
    by0();
    by1();
    by2();
    by3();
    by4();
    by5();
    by6();
    by7();
    /* These start at check 1040, after the eight functions with counts 0 to 7. */
    wide8();
    wide9();
}
