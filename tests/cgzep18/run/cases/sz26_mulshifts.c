/* expect bad=0 nl=168 nw=84 first=0x1 last=0xa5c3 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* x ^= y << k and x |= y << k of words and longs, k across every byte
   boundary, x the same variable as y or another, globals and locals, from
   all ones, the sign and low bits set, and mixed patterns. */
volatile unsigned long ls[4] = {0xFFFFFFFFUL, 0x80000001UL, 0x12345678UL, 0xA5C3961EUL};
/* The first and last seeds also fix the ends of the run: the last word check is 0xA5C3 | (0xFFFF
   << 15), which is 0xA5C3 again. */
volatile unsigned int ws[4] = {0xFFFFu, 0x8001u, 0x1234u, 0xA5C3u};
/* Fourteen shift counts of twelve entries, two lines each. Within a count the four seeds follow in
   turn, three entries apiece: la ^ la << K, the next seed | la << K, and the seed ^ its mirror <<
   K. */
const unsigned long lwant[168] = {
    0x00000001UL, 0xFFFFFFFFUL, 0xB478D3C3UL, 0x80000003UL, 0x1234567AUL, 0xA468ACF1UL,
    0x365CFA88UL, 0xA5EBBEFEUL, 0x1234567AUL, 0xEE44BA22UL, 0xFFFFFFFFUL, 0x5A3C69E0UL,
    0x00000003UL, 0xFFFFFFFDUL, 0x68F1A787UL, 0x80000005UL, 0x1234567CUL, 0xC8D159E1UL,
    0x5AE50F98UL, 0xEDD3DFFEUL, 0x1234567CUL, 0x32CDCE66UL, 0xFFFFFFFFUL, 0x5A3C69E2UL,
    0x0000001FUL, 0xFFFFFFE1UL, 0x478D3C3FUL, 0x80000021UL, 0x12345678UL, 0xC68ACF01UL,
    0x54BE9978UL, 0xE7CBDF1EUL, 0x12345658UL, 0x1DB155DEUL, 0xFFFFFFFFUL, 0x5A3C69FEUL,
    0x0000007FUL, 0xFFFFFF81UL, 0x1E34F0FFUL, 0x80000081UL, 0x123456F8UL, 0x9A2B3C01UL,
    0x081F6A78UL, 0xBFEBBE1EUL, 0x123456F8UL, 0x4408991EUL, 0xFFFFFFFFUL, 0x5A3C699EUL,
    0x000000FFUL, 0xFFFFFF01UL, 0x3C69E1FFUL, 0x80000101UL, 0x12345778UL, 0xB4567801UL,
    0x26622E78UL, 0xB5D7FE1EUL, 0x12345778UL, 0x6655881EUL, 0xFFFFFFFFUL, 0x5A3C691EUL,
    0x000001FFUL, 0xFFFFFE01UL, 0x78D3C3FFUL, 0x80000201UL, 0x12345678UL, 0xE8ACF001UL,
    0x7A98A678UL, 0xEDEFF61EUL, 0x12345478UL, 0x22EFAA1EUL, 0xFFFFFFFFUL, 0x5A3C681EUL,
    0x00001FFFUL, 0xFFFFE001UL, 0x8D3C3FFFUL, 0x80002001UL, 0x12347678UL, 0x0ACF0001UL,
    0x98FB5678UL, 0xAFCF961EUL, 0x12347678UL, 0xD700561EUL, 0xFFFFFFFFUL, 0x5A3C761EUL,
    0x00007FFFUL, 0xFFFF8001UL, 0x34F0FFFFUL, 0x80008001UL, 0x1234D678UL, 0xAB3C0001UL,
    0x39085678UL, 0xAFFF961EUL, 0x1234D678UL, 0x6ECC961EUL, 0xFFFFFFFFUL, 0x5A3C161EUL,
    0x0000FFFFUL, 0xFFFF0001UL, 0x69E1FFFFUL, 0x80010001UL, 0x12355678UL, 0xD6780001UL,
    0x444C5678UL, 0xF7FB961EUL, 0x12355678UL, 0x33DD961EUL, 0xFFFFFFFFUL, 0x5A3C961EUL,
    0x0001FFFFUL, 0xFFFE0001UL, 0xD3C3FFFFUL, 0x80020001UL, 0x12365678UL, 0x2CF00001UL,
    0xBEC45678UL, 0xADF3961EUL, 0x12365678UL, 0x89FF961EUL, 0xFFFFFFFFUL, 0x5A3D961EUL,
    0x007FFFFFUL, 0xFF800001UL, 0xF0FFFFFFUL, 0x80800001UL, 0x12B45678UL, 0xBC000001UL,
    0x2E345678UL, 0xBDC3961EUL, 0x12B45678UL, 0xAAC3961EUL, 0xFFFFFFFFUL, 0x5A43961EUL,
    0x00FFFFFFUL, 0xFF000001UL, 0xE1FFFFFFUL, 0x81000001UL, 0x13345678UL, 0xF8000001UL,
    0x6A345678UL, 0xFDC3961EUL, 0x13345678UL, 0xBBC3961EUL, 0xFFFFFFFFUL, 0x5AC3961EUL,
    0x01FFFFFFUL, 0xFE000001UL, 0xC3FFFFFFUL, 0x82000001UL, 0x12345678UL, 0x70000001UL,
    0xE2345678UL, 0xF5C3961EUL, 0x10345678UL, 0x99C3961EUL, 0xFFFFFFFFUL, 0x5BC3961EUL,
    0x7FFFFFFFUL, 0x80000001UL, 0xFFFFFFFFUL, 0x00000001UL, 0x92345678UL, 0x80000001UL,
    0x12345678UL, 0xA5C3961EUL, 0x92345678UL, 0xA5C3961EUL, 0xFFFFFFFFUL, 0x25C3961EUL
};
/* The layout of lwant for seven counts, except that the third entry of each seed is an OR, not an
   exclusive or. */
const unsigned int wwant[84] = {
    0x0001u, 0xFFFFu, 0xFFFFu, 0x8003u, 0x1236u, 0xA469u,
    0x365Cu, 0xA5EBu, 0x1236u, 0xEE45u, 0xFFFFu, 0xFFFFu,
    0x0003u, 0xFFFDu, 0xFFFFu, 0x8005u, 0x1234u, 0xC8D1u,
    0x5AE4u, 0xEDD3u, 0x1234u, 0x32CFu, 0xFFFFu, 0xFFFFu,
    0x001Fu, 0xFFE1u, 0xFFFFu, 0x8021u, 0x1234u, 0xC681u,
    0x54B4u, 0xE7C3u, 0x1234u, 0x1DA3u, 0xFFFFu, 0xFFE3u,
    0x007Fu, 0xFF81u, 0xFFFFu, 0x8081u, 0x12B4u, 0x9A01u,
    0x0834u, 0xBFC3u, 0x12B4u, 0x4443u, 0xFFFFu, 0xFFC3u,
    0x00FFu, 0xFF01u, 0xFFFFu, 0x8101u, 0x1334u, 0xB401u,
    0x2634u, 0xB5C3u, 0x1334u, 0x66C3u, 0xFFFFu, 0xFFC3u,
    0x01FFu, 0xFE01u, 0xFFFFu, 0x8201u, 0x1234u, 0xE801u,
    0x7A34u, 0xEDC3u, 0x1234u, 0x23C3u, 0xFFFFu, 0xFFC3u,
    0x7FFFu, 0x8001u, 0xFFFFu, 0x0001u, 0x9234u, 0x8001u,
    0x1234u, 0xA5C3u, 0x9234u, 0x25C3u, 0xFFFFu, 0xA5C3u
};
/* Globals for the first two forms; the third uses the locals x and y, so both kinds of operand are
   shifted for each count. */
unsigned long la, lb;
unsigned int wa, wb;
volatile unsigned long first;
volatile unsigned int last;
volatile unsigned char bad, nl, nw;

/* Longs and words count separately, so the l and w calls could be interleaved, but each group must
   keep the order of its table. The counts, 168 and 84, fit a byte. */
void checkl(unsigned long v)
{
    if (nl == 0)
        first = v;
    if (v != lwant[nl])
        bad++;
    nl++;
}

void checkw(unsigned int v)
{
    /* Overwritten on each call, so it ends as the result of the final w15 check. */
    last = v;
    if (v != wwant[nw])
        bad++;
    nw++;
}

/* K is pasted into the function name as well as used as the count, so it must be a bare number,
   below 32 here. la is loaded again before the OR because the first form changed it. The & 3 wraps
   seed 3 to seed 0, all ones, so that OR gives 0xFFFFFFFF for any K. With 3 - i, a seed never
   meets itself. */
#define LONGS(K) \
    static void l##K(void) \
    { \
        unsigned char i; \
        for (i = 0; i < 4; i++) { \
            unsigned long x, y; \
            la = ls[i]; \
            la ^= la << K; \
            checkl(la); \
            la = ls[i]; \
            lb = ls[(i + 1) & 3]; \
            lb |= la << K; \
            checkl(lb); \
            x = ls[i]; \
            y = ls[3 - i]; \
            x ^= y << K; \
            checkl(x); \
        } \
    }
/* K must stay below 16, the width of an int here. At 15 only bit 0 of the operand survives: 0x8001
   ^ 0x8000 is 0x0001, while 0x1234 is left as it was. */
#define WORDS(K) \
    static void w##K(void) \
    { \
        unsigned char i; \
        for (i = 0; i < 4; i++) { \
            unsigned int x, y; \
            wa = ws[i]; \
            wa ^= wa << K; \
            checkw(wa); \
            wa = ws[i]; \
            wb = ws[(i + 1) & 3]; \
            wb |= wa << K; \
            checkw(wb); \
            x = ws[i]; \
            y = ws[3 - i]; \
            x |= y << K; \
            checkw(x); \
        } \
    }
/* The order of these definitions is free; the order of the calls in main is what has to match the
   tables. A new count needs twelve entries at the matching place and a call there. */
LONGS(1)
LONGS(2)
LONGS(5)
LONGS(7)
LONGS(8)
LONGS(9)
LONGS(13)
LONGS(15)
LONGS(16)
LONGS(17)
LONGS(23)
LONGS(24)
LONGS(25)
LONGS(31)
WORDS(1)
WORDS(2)
WORDS(5)
WORDS(7)
WORDS(8)
WORDS(9)
WORDS(15)

void main(void)
{
    /* The first check is 0xFFFFFFFF ^ 0xFFFFFFFE, the 1 expected in first. */
    l1();
    l2();
    l5();
    l7();
    l8();
    l9();
    l13();
    l15();
    l16();
    l17();
    l23();
    l24();
    l25();
    l31();
    w1();
    w2();
    w5();
    w7();
    w8();
    w9();
    w15();
}
