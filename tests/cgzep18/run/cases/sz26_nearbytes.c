/* expect bad=0 n=80 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A long shifted right by 7, 15 or 23 and kept to a word or a byte,
   signed and unsigned, stored and returned (a filter's (int)(acc >> 15));
   from all ones, the sign bit alone, the bits either side of each
   boundary, zero. */
volatile unsigned long ls[8] = {0xFFFFFFFFUL, 0x80000000UL, 0x7FFFFFFFUL, 0x00008000UL, 0x12345678UL, 0xA5C3961EUL, 0x00000080UL, 0x00000000UL};
volatile long ss[8] = {-1L, -2147483647L - 1, 2147483647L, 32768L, 305419896L, -1513908706L, 128L, 0L};
const unsigned int want[80] = {
    0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu, 0x00FFu, 0x00FFu, 0x00FFu, 0x00FFu, 0x00FFu, 0x00FFu,
    0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u,
    0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu, 0x00FFu, 0x00FFu, 0x00FFu, 0x00FFu, 0x00FFu, 0x00FFu,
    0x0100u, 0x0100u, 0x0001u, 0x0001u, 0x0000u, 0x0000u, 0x0001u, 0x0001u, 0x0000u, 0x0000u,
    0x68ACu, 0x68ACu, 0x2468u, 0x2468u, 0x00ACu, 0x00ACu, 0x0068u, 0x0068u, 0x0024u, 0x0024u,
    0x872Cu, 0x872Cu, 0x4B87u, 0x4B87u, 0x002Cu, 0x002Cu, 0x0087u, 0x0087u, 0x004Bu, 0x004Bu,
    0x0001u, 0x0001u, 0x0000u, 0x0000u, 0x0001u, 0x0001u, 0x0000u, 0x0000u, 0x0000u, 0x0000u,
    0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u, 0x0000u
};
volatile unsigned char bad, n;
unsigned int gw;
int gs;
unsigned char gb;
signed char gc;

void check(unsigned int v)
{
    if (v != want[n])
        bad++;
    n++;
}

int ret15(long acc) { return (int)(acc >> 15); }
unsigned int retu7(unsigned long acc) { return (unsigned int)(acc >> 7); }

void main(void)
{
    unsigned char i;
    for (i = 0; i < 8; i++) {
        unsigned long u = ls[i];
        long s = ss[i];
        gw = (unsigned int)(u >> 7);
        check(gw);
        gs = (int)(s >> 7);
        check((unsigned int)gs);
        check(retu7(u) == gw ? (unsigned int)(u >> 15) : 0xDEADu);
        check((unsigned int)ret15(s));
        gb = (unsigned char)(u >> 7);
        check(gb);
        gc = (signed char)(s >> 7);
        check((unsigned char)gc);
        gb = (unsigned char)(u >> 15);
        check(gb);
        gc = (signed char)(s >> 15);
        check((unsigned char)gc);
        gb = (unsigned char)(u >> 23);
        check(gb);
        gc = (signed char)(s >> 23);
        check((unsigned char)gc);
    }
}
