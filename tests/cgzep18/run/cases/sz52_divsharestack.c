/* expect g0=10 g1=13620 g2=54085 g3=32768 g4=6743 g5=9 g6=11 g7=5 g8=199 g9=368 g10=7 g11=64537 g12=11553 g13=100 g14=1166 g15=1047 g16=65535 g17=49 g18=45 g19=159 g20=4811 g21=32767 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* x / y and x % y of the same unsigned operands read from one call of
   the division routine in every stack model, longs and bytes as well as
   ints. Edge dividends: 0, all ones, the top bit alone, carries across
   bytes; by zero gives all ones and the dividend. Not shared when an
   operand changes between the two statements. */
typedef unsigned long UL;
typedef unsigned int UI;
typedef unsigned char UC;
volatile UL vl = 4294967295ul, vt = 0x80000000ul, vc = 0x00FFFF00ul;
volatile UI vx = 65535u, vy = 10, vz = 0;
volatile UC vb = 0xFF, vb7 = 0x7F;
volatile UI g0, g1, g2, g3, g4, g5, g6, g7, g8, g9, g10, g11, g12, g13, g14, g15, g16, g17, g18, g19, g20, g21;
char text[12];

UC ldigits(UL u, char *out)
{
    UC n = 0;
    do {
        out[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    out[n] = 0;
    return n;
}
/* quotient and remainder folded to 16 bits so that both show */
UI lqr(UL x, UL y)
{
    UL q, r;
    q = x / y;
    r = x % y;
    return (UI)(q ^ (q >> 16)) + (UI)r;
}
UI lrq(UL x, UL y)
{
    UL q, r;
    r = x % y;
    q = x / y;
    return (UI)(q ^ (q >> 16)) + (UI)r * 3;
}
UI lbetween(UL x, UL y)
{
    UL q, r;
    q = x / y;
    y = y + 1;
    r = x % y;
    return (UI)q + (UI)r;
}
UC bqr(UC x, UC y)
{
    UC q, r;
    q = x / y;
    r = x % y;
    return (UC)(q * 16 + r);
}
UI wqr(UI x, UI y)
{
    UI q, r;
    r = x % y;
    q = x / y;
    return q + r * 1000;
}
/* both in one statement */
UI lpack(UL x, UL y) { return (UI)((x / y) << 8 | x % y); }
UI wpack(UI x, UI y) { return (x % y) << 8 | x / y; }
/* the digit count times 100 plus the digit sum */
UI ldsum(UL u)
{
    UL q, r;
    UI n = 0;
    for (;;) {
        q = u / 10;
        r = u % 10;
        n += 100 + (UI)r;
        if (!q)
            return n;
        u = q;
    }
}

void main(void)
{
    g0 = ldigits(vl, text);                          /* 4294967295 */
    g1 = (UI)text[0] * 256 + (UI)text[9];            /* '5', '4' */
    g2 = lqr(vl, 1000000ul);                         /* 4294, 967295 */
    g3 = lrq(vt, 0x10000ul);                         /* 0x8000, 0 */
    g4 = lqr(vc, vz) + wqr(7, vz);                   /* by zero */
    g5 = lbetween(99ul, 10ul);
    g6 = ldigits(0x7FFFFFFFul, text) * 1 + 1;
    g7 = bqr(vb, 100) >> 4;                          /* 255 / 100 = 2 r 55 */
    g8 = bqr(vb7, 10);
    g9 = bqr(vb, 17) + bqr(0x80, 0x81);
    g10 = ldigits(vc, text) - 1;                     /* 16776960 */
    g11 = wqr(vx, 0x8000u);
    g12 = wqr(vx, vy);
    g13 = ldsum(0);
    g14 = ldsum(vl) + ldsum(9);
    g15 = ldsum(vt);
    g16 = lqr(0x00FF00FFul, 0x100ul);
    g17 = text[7];
    g18 = wqr(vz, 7) + 45;
    g19 = (UI)(vc % 0x10000ul / 0x800u) + (UI)(vt / vc);
    g20 = lpack(vl, 0x1000000ul) ^ lpack(0x1234ul, 0x100ul) ^ lpack(vc, vz);
    g21 = wpack(0x7fffu, 0x80u) ^ wpack(vx, 0x100u) ^ wpack(0x8000u, vz);
}
