/* expect ob0=1 ow0=47579 ot0=3232628 ol0=2253743766 ob1=77 ow1=38259 ot1=1965018 ol1=3371821240 ob2=2
ow2=548 ot2=8496005 ol2=2259003047 ob3=255 ow3=47031 ot3=11513839 ol3=4289708015 ob4=253
ow4=46483 ot4=3017834 ol4=2030704968 pb0=30 pw0=54776 pt0=5074833 pl0=2725348019 pb1=104
pw1=45454 pt1=3807221 pl1=3843425491 pb2=67 pw2=513 pt2=8487874 pl2=3263267520 pb3=219 pw3=54263
pt3=13364175 pl3=3757047795 pb4=152 pw4=53750 pt4=4876301 pl4=493780275 q5=243 q6=5 q7=202
q8=17255 q9=-287454430 */
/* x op= y of every width with y a call's result or a value read through a
   pointer; *p op= a computed value. */
volatile unsigned char vb = 0x5A;
volatile unsigned int vw = 0x1234;
volatile unsigned short long vt = 0x89ABCD;
volatile unsigned long vl = 0xDEADBEEF;

/* The variable is volatile, so each call reads it again and the caller's operand is a fresh call
   result, not a known constant. */
unsigned char fb(void) { return vb; }
unsigned int fw(void) { return vw; }
unsigned short long ft(void) { return vt; }
unsigned long fl(void) { return vl; }

unsigned char cb[5];
unsigned int cw[5];
unsigned short long ct[5];
unsigned long cl[5];
/* loaded() updates these four in place, so q5 to q9 depend on these starting values and on
   loaded() running just once. */
unsigned char rb = 0x33;
unsigned int rw = 0x4567;
unsigned short long rt = 0x123456;
unsigned long rl = 0x11223344;
unsigned char db[5];
unsigned int dw[5];
unsigned short long dt[5];
unsigned long dl[5];

volatile unsigned char q5, q6, q7;
volatile int q8;
volatile long q9;

/* Every element starts as A7 bytes; index 0 then takes the sum, 1 the difference, 2 the AND, 3 the
   OR and 4 the XOR with the call's result. Each result is cut to its element's width: the byte sum
   0xA7 + 0x5A is 0x101 and leaves 1, and the long difference 0xA7A7A7A7 - 0xDEADBEEF wraps to
   0xC8F9E8B8. */
void calls(void)
{
    unsigned char i;
    for (i = 0; i < 5; i++) {
        cb[i] = 0xA7;
        cw[i] = 0xA7A7;
        ct[i] = 0xA7A7A7;
        cl[i] = 0xA7A7A7A7;
    }
    cb[0] += fb(); cb[1] -= fb(); cb[2] &= fb(); cb[3] |= fb(); cb[4] ^= fb();
    cw[0] += fw(); cw[1] -= fw(); cw[2] &= fw(); cw[3] |= fw(); cw[4] ^= fw();
    ct[0] += ft(); ct[1] -= ft(); ct[2] &= ft(); ct[3] |= ft(); ct[4] ^= ft();
    cl[0] += fl(); cl[1] -= fl(); cl[2] &= fl(); cl[3] |= fl(); cl[4] ^= fl();
}

/* Each pointer needs five writable elements behind it, and the operators follow the same index
   order as in calls(). vb + 1 is formed as an int and only the stored result is cut to a byte:
   0xC3 + 0x5B is 0x11E, which leaves 0x1E, or 30. */
void through(unsigned char *pb, unsigned int *pw, unsigned short long *pt, unsigned long *pl)
{
    *pb += vb + 1; pb[1] -= vb + 1; pb[2] &= vb + 1; pb[3] |= vb + 1; pb[4] ^= vb + 1;
    *pw += vw + 1; pw[1] -= vw + 1; pw[2] &= vw + 1; pw[3] |= vw + 1; pw[4] ^= vw + 1;
    *pt += vt + 1; pt[1] -= vt + 1; pt[2] &= vt + 1; pt[3] |= vt + 1; pt[4] ^= vt + 1;
    *pl += vl + 1; pl[1] -= vl + 1; pl[2] &= vl + 1; pl[3] |= vl + 1; pl[4] ^= vl + 1;
}

/* The second operation on each line works on the result of the first and reads the target again.
   For the byte, 0x33 + 0x68 is 0x9B, and XOR with 0x68 gives 0xF3, or 243. */
void loaded(unsigned char *pb, unsigned int *pw, unsigned short long *pt, unsigned long *pl)
{
    rb += *pb; rb ^= *pb;
    rw -= *pw; rw |= *pw;
    rt += *pt; rt &= *pt;
    rl -= *pl; rl ^= *pl;
}


/* The digit in these names is the array index and so tells the operator; the ob to ol names take
   results of calls(), the pb to pl names those of through(). */
volatile unsigned char ob0;
volatile unsigned int ow0;
volatile unsigned short long ot0;
volatile unsigned long ol0;
volatile unsigned char ob1;
volatile unsigned int ow1;
volatile unsigned short long ot1;
volatile unsigned long ol1;
volatile unsigned char ob2;
volatile unsigned int ow2;
volatile unsigned short long ot2;
volatile unsigned long ol2;
volatile unsigned char ob3;
volatile unsigned int ow3;
volatile unsigned short long ot3;
volatile unsigned long ol3;
volatile unsigned char ob4;
volatile unsigned int ow4;
volatile unsigned short long ot4;
volatile unsigned long ol4;
volatile unsigned char pb0;
volatile unsigned int pw0;
volatile unsigned short long pt0;
volatile unsigned long pl0;
volatile unsigned char pb1;
volatile unsigned int pw1;
volatile unsigned short long pt1;
volatile unsigned long pl1;
volatile unsigned char pb2;
volatile unsigned int pw2;
volatile unsigned short long pt2;
volatile unsigned long pl2;
volatile unsigned char pb3;
volatile unsigned int pw3;
volatile unsigned short long pt3;
volatile unsigned long pl3;
volatile unsigned char pb4;
volatile unsigned int pw4;
volatile unsigned short long pt4;
volatile unsigned long pl4;

void main(void)
{
    unsigned char i;
    calls();
    for (i = 0; i < 5; i++) {
        db[i] = 0xC3;
        dw[i] = 0xC3C3;
        dt[i] = 0xC3C3C3;
        dl[i] = 0xC3C3C3C3;
    }
    through(db, dw, dt, dl);
    /* This must follow through(), which leaves a difference, an AND, an OR and an XOR in these
       elements. The word, for example, is 0xC3C3 & 0x1235, or 0x0201. */
    loaded(&db[1], &dw[2], &dt[3], &dl[4]);
    ob0 = cb[0];
    ow0 = cw[0];
    ot0 = ct[0];
    ol0 = cl[0];
    ob1 = cb[1];
    ow1 = cw[1];
    ot1 = ct[1];
    ol1 = cl[1];
    ob2 = cb[2];
    ow2 = cw[2];
    ot2 = ct[2];
    ol2 = cl[2];
    ob3 = cb[3];
    ow3 = cw[3];
    ot3 = ct[3];
    ol3 = cl[3];
    ob4 = cb[4];
    ow4 = cw[4];
    ot4 = ct[4];
    ol4 = cl[4];
    pb0 = db[0];
    pw0 = dw[0];
    pt0 = dt[0];
    pl0 = dl[0];
    pb1 = db[1];
    pw1 = dw[1];
    pt1 = dt[1];
    pl1 = dl[1];
    pb2 = db[2];
    pw2 = dw[2];
    pt2 = dt[2];
    pl2 = dl[2];
    pb3 = db[3];
    pw3 = dw[3];
    pt3 = dt[3];
    pl3 = dl[3];
    pb4 = db[4];
    pw4 = dw[4];
    pt4 = dt[4];
    pl4 = dl[4];
    q5 = rb;
    q6 = (unsigned char)rt;
    /* rt ends as 0xCA2005, so q6 gets the low byte 5 and q7 the top byte 0xCA, or 202. */
    q7 = (unsigned char)(rt >> 16);
    q8 = (int)rw;
    /* rl ends as 0xEEDDCB22 with its top bit set, so it reads as -287454430 once signed. */
    q9 = (long)rl;
}
