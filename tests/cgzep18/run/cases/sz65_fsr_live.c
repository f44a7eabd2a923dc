/* expect g0=4133 g1=4629 g2=2570 g3=6413 g4=62191 g5=63733 g6=53809 g7=53213 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Counters indexed by a masked value around calls of long straight
   routines (32-bit shifts and xors) that leave FSR0 alone, and of one that
   walks a pointer; both signednesses of the count, edge seeds. */
typedef unsigned char UC;
typedef signed char SC;
UC hist[8];
SC shist[4];
unsigned long xs = 2463534242UL;
unsigned int lf = 0xACE1;
UC buf[6] = {1, 0x7f, 0x80, 0xff, 0, 3};
volatile unsigned int g0, g1, g2, g3, g4, g5, g6, g7;

unsigned long xorshift(void)
{
    xs ^= xs << 13;
    xs ^= xs >> 17;
    xs ^= xs << 5;
    return xs;
}

unsigned int lfsr16(void)
{
    unsigned int lsb = lf & 1;
    lf >>= 1;
    if (lsb)
        lf ^= 0xB400;
    return lf;
}

UC sum(const UC *p, UC n)
{
    UC s = 0;
    while (n--)
        s += *p++;
    return s;
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < 50; i++) {
        hist[lfsr16() & 7]++;
        hist[(UC)(xorshift() >> 29)]++;
        shist[xorshift() & 3]--;
        hist[sum(buf, (UC)(i % 7)) & 7]++;
    }
    g0 = hist[0] + 256u * hist[1];
    g1 = hist[2] + 256u * hist[3];
    g2 = hist[4] + 256u * hist[5];
    g3 = hist[6] + 256u * hist[7];
    g4 = (UC)shist[0] + 256u * (UC)shist[1];
    g5 = (UC)shist[2] + 256u * (UC)shist[3];
    g6 = (unsigned int)xs;
    g7 = lf;
}
