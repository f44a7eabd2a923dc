/* expect g0=130 g1=246 g2=32768 g3=90 g4=85 g5=182 g6=32 g7=32640 g8=65280 g9=40 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* One address loaded into FSR0 again and again: an element of a large
   array (past the access bank) compounded in turn, counters indexed by a
   masked value with calls between that leave FSR0 alone and that walk a
   pointer, a join of two ways, a volatile element, edge values that wrap
   across 0x7f/0x80 and 0xff/0x00. */
typedef unsigned char UC;
typedef signed char SC;
UC big[300];
UC hist[8];
volatile UC vbig[4] = {0x7f, 0x80, 0xff, 0};
UC seed = 0x5a;
volatile unsigned int g0, g1, g2, g3, g4, g5, g6, g7, g8, g9;

UC next(void)
{
    seed = (UC)(seed * 5 + 1);
    return seed;
}

UC walk(const UC *p, UC n)
{
    UC s = 0;
    while (n--)
        s += *p++;
    return s;
}

void compound(UC k)
{
    big[5] = k;
    big[5] += 10;
    big[5]++;
    big[5] |= 0x80;
    big[5] &= 0xfd;
    big[5] ^= 3;
    if (k & 1)
        big[5]--;
    big[5] -= 8;
}

void main(void)
{
    UC i;
    compound(0x7f);
    g0 = big[5];
    compound(0xf4);
    g1 = big[5];
    big[7] = 0xff;
    big[7]++;
    big[8] = 0x7f;
    big[8]++;
    g2 = big[7] + 256 * big[8];
    for (i = 0; i < 20; i++) {
        hist[next() & 7]++;
        hist[next() & 3]++;
    }
    g3 = hist[0] + 16 * hist[3];
    g4 = hist[5] + 16 * hist[7];
    for (i = 0; i < 8; i++)
        big[i + 100] = (UC)(i * 37);
    for (i = 0; i < 5; i++) {
        hist[next() & 7]++;
        hist[walk(&big[100], (UC)(i + 1)) & 7]++;
    }
    g5 = hist[1] + 16 * hist[2];
    g6 = hist[4] + 16 * hist[6];
    vbig[0]++;
    vbig[1]--;
    vbig[2]++;
    vbig[3]--;
    g7 = vbig[0] + 256 * vbig[1];
    g8 = vbig[2] + 256 * vbig[3];
    g9 = (SC)big[5] + walk(hist, 8);
}
