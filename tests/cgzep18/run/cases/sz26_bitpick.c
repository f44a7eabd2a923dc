/* expect bad=0 count=26 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* (y >> (n & 7)) & 1: y an element of a map (the bitmap allocator's
   busy test) for every n of 64 blocks, and y a plain byte, unsigned and
   signed, for counts whose low three bits take every value, through 19. */
unsigned char map[8] = {0xFF, 0x00, 0x81, 0x7E, 0x55, 0xAA, 0x01, 0x80};
const unsigned char bwant[64] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
volatile unsigned char gv[3] = {0xA5, 0x80, 0x7F};
const unsigned char gwant[21] = {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1};
volatile unsigned char bad, count;
unsigned char gu;
signed char gs;

static unsigned char busy(unsigned char n) { return (map[n >> 3] >> (n & 7)) & 1; }

unsigned char plain(unsigned char n) { return (gu >> (n & 7)) & 1; }

unsigned char plainSigned(unsigned char n) { return (gs >> (n & 7)) & 1; }

void main(void)
{
    unsigned char n, i, k = 0;
    for (n = 0; n < 64; n++) {
        if (busy(n) != bwant[n])
            bad++;
        count += busy(n);
    }
    for (i = 0; i < 3; i++) {
        gu = gv[i];
        gs = (signed char)gv[i];
        for (n = 0; n < 20; n += 3) {
            if (plain(n) != gwant[k] || plainSigned(n) != gwant[k])
                bad++;
            k++;
        }
    }
}
