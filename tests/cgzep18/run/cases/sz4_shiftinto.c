/* expect h0=57431 h1=21106 h2=43048 h3=22562 h4=54572 h5=8934 h6=12144 h7=31669 h8=17032
   h9=43597 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* Shifts, complements and negations stored into a variable, a global or the
   function's own parameter are formed where they are stored: constant and
   variable counts, a count of 0 and counts past the width, both signs and
   every width; computed values (also widened and shifted by a constant),
   calls, table reads, a destination that is also the count or operand,
   and a call that changes the global the value goes to. Each checksum is
   h = 31h + value. */
const unsigned char bytes[] = { 0x00, 0x01, 0x7F, 0x80, 0xA5, 0xFF };
const unsigned int words[] = { 0x0000, 0x0001, 0x7FFF, 0x8000, 0xA55A, 0xFFFF };
const unsigned long longs[] = { 0x00000000UL, 0x00000001UL, 0x7FFFFFFFUL, 0x80000000UL, 0xA55A0FF0UL, 0xFFFFFFFFUL };
const unsigned char counts[] = { 0, 1, 3, 7, 8, 15, 16, 31 };
volatile unsigned int h0, h1, h2, h3, h4, h5, h6, h7, h8, h9;
unsigned char g;
int gw;

unsigned int mix(unsigned int h, unsigned int v)
{
    return h * 31u + v;
}

unsigned int mixl(unsigned int h, unsigned long v)
{
    return mix(mix(h, (unsigned int)v), (unsigned int)(v >> 16));
}

/* A shift stored into a parameter of the function itself. */
/* Calls inside the value; one changes the global the value goes to. */
unsigned char twice(unsigned char x)
{
    return (unsigned char)(x + x);
}

unsigned int swapw(unsigned int w)
{
    return (w << 8) | (w >> 8);
}

unsigned long plus1(unsigned long v)
{
    return v + 1;
}

int bump(void)
{
    gw += 5;
    return gw * 3;
}

unsigned char into_param(unsigned char x, unsigned char n)
{
    x = g << n;
    return x;
}

void main(void)
{
    unsigned char i, c, n, k, ub, ub2;
    signed char sb;
    unsigned int uw;
    int sw, m;
    unsigned long ul;
    long sl;
    for (i = 0; i < sizeof bytes; i++) {
        unsigned char x = bytes[i];
        signed char sx = (signed char)x;
        unsigned int w = words[i];
        int s = (int)w;
        unsigned long lx = longs[i];
        long ls = (long)lx;
        /* Constant counts on bytes, both signs. */
        ub = (unsigned int)x << 1; h0 = mix(h0, ub);
        ub = (unsigned int)x << 3; h0 = mix(h0, ub);
        ub = x >> 1; h0 = mix(h0, ub);
        ub = x >> 3; h0 = mix(h0, ub);
        ub = x >> 7; h0 = mix(h0, ub);
        sb = (unsigned int)sx << 2; h0 = mix(h0, (unsigned char)sb);
        sb = sx >> 1; h0 = mix(h0, (unsigned char)sb);
        sb = sx >> 2; h0 = mix(h0, (unsigned char)sb);
        sb = sx >> 3; h0 = mix(h0, (unsigned char)sb);
        sb = sx >> 4; h0 = mix(h0, (unsigned char)sb);
        sb = sx >> 7; h0 = mix(h0, (unsigned char)sb);
        for (c = 0; c < sizeof counts; c++) {
            n = counts[c];
            m = n;
            /* Counts of 0 and past the width of a byte. */
            if (n < 16) {
                ub = (unsigned int)x << n; h1 = mix(h1, ub);
                ub2 = 1u << n; h1 = mix(h1, ub2);
                sb = (unsigned int)sx << m; h1 = mix(h1, (unsigned char)sb);
            }
            if (n < 16) {
                uw = w << n; h2 = mix(h2, uw);
                uw = w >> m; h2 = mix(h2, uw);
                sw = (int)(w << m); h3 = mix(h3, (unsigned int)sw);
                sw = s >> n; h3 = mix(h3, (unsigned int)sw);
            }
            ul = lx << n; h4 = mixl(h4, ul);
            ul = lx >> m; h4 = mixl(h4, ul);
            sl = (long)(lx << n); h5 = mixl(h5, (unsigned long)sl);
            sl = ls >> m; h5 = mixl(h5, (unsigned long)sl);
            /* The destination in the count or as the operand. */
            if (n < 8) {
                ub = n;
                ub = x << ub; h6 = mix(h6, ub);
                ub = x;
                ub = ub >> n; h6 = mix(h6, ub);
            }
            /* A global destination, and a parameter as one. */
            g = x >> 1;
            k = n & 7;
            g = g << k; h6 = mix(h6, g);
            g = x << k; h6 = mix(h6, g);
            h6 = mix(h6, into_param(x, k));
            k = n & 15;
            gw = s >> k; h6 = mix(h6, (unsigned int)gw);
        }
        /* Computed values widened and shifted by constants. */
        uw = (unsigned int)bytes[i] << 8; h9 = mix(h9, uw);
        uw = (unsigned int)(x + 1) << 3; h9 = mix(h9, uw);
        ul = (unsigned long)bytes[i] << 16; h9 = mixl(h9, ul);
        ul = (unsigned long)words[i] << 8; h9 = mixl(h9, ul);
        ul = (unsigned long)words[i] << 1; h9 = mixl(h9, ul);
        ul = (unsigned long)(unsigned int)(w + 1u) << 16; h9 = mixl(h9, ul);
        sl = (long)((unsigned long)(signed char)bytes[i] << 3); h9 = mixl(h9, (unsigned long)sl);
        sl = (long)((unsigned long)(int)words[i] << 15); h9 = mixl(h9, (unsigned long)sl);
        ul = longs[i] << 24; h9 = mixl(h9, ul);
        uw = (unsigned int)(longs[i] << 4); h9 = mix(h9, uw);
        /* Complements and negations of computed values, calls, table
           reads and the destination itself. */
        for (c = 0; c < sizeof counts; c++) {
            n = counts[c];
            m = n;
            ub = ~(x & n); h7 = mix(h7, ub);
            ub = -(unsigned char)(x + n); h7 = mix(h7, ub);
            uw = ~(w + m); h7 = mix(h7, uw);
            uw = -(w - m); h7 = mix(h7, uw);
            sw = -(s >> 1); h7 = mix(h7, (unsigned int)sw);
            ul = ~(lx + n); h7 = mixl(h7, ul);
            ul = -(lx - m); h7 = mixl(h7, ul);
            sl = -(ls >> 1); h7 = mixl(h7, (unsigned long)sl);
            ub = ~(ub & x); h8 = mix(h8, ub);
            uw = -(uw + 1); h8 = mix(h8, uw);
            ub = twice(x) << 3; h8 = mix(h8, ub);
            ub = twice(x) << (n & 7); h8 = mix(h8, ub);
            ub = bytes[c % sizeof bytes] << (n & 7); h8 = mix(h8, ub);
            uw = ~swapw(w); h8 = mix(h8, uw);
            uw = -words[c % sizeof bytes]; h8 = mix(h8, uw);
            ul = ~longs[c % sizeof bytes]; h8 = mixl(h8, ul);
            ul = -plus1(lx); h8 = mixl(h8, ul);
            gw = n;
            gw = ~bump(); h8 = mix(h8, (unsigned int)gw);
            gw = -(bump() + 1); h8 = mix(h8, (unsigned int)gw);
        }
    }
}
