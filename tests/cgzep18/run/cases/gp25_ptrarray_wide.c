/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r_read=110 r_cidx=37 r_walk=31 r_stored=123 r_mix=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A table of pointers that reach both RAM and const data, its elements
   taken at variable and constant indexes: read through (*qa[k], qa[k][j]),
   stored into with RAM and const addresses (qa[k] = &small[j],
   qa[k] = big) and copied; on a device whose const data lies past 64 KB. */
volatile unsigned char r_read, r_cidx, r_walk, r_stored, r_mix;

const unsigned char big[4] = {10, 20, 30, 40};
unsigned char small[4] = {1, 2, 3, 4};
const unsigned char *qa[4];
volatile unsigned char vk = 2;

static unsigned char at(unsigned char k, unsigned char j)
{
    return qa[k][j];
}

static void put(unsigned char k, unsigned char j, unsigned char ram)
{
    if (ram)
        qa[k] = &small[j];
    else
        qa[k] = big + j;
}

void main(void)
{
    unsigned char k, s;

    qa[0] = big;
    qa[1] = small;
    qa[2] = &big[3];
    qa[3] = &small[2];
    k = vk;
    r_read = *qa[k] + *qa[k - 1] + *qa[k + 1] + *qa[0] * 1; /* 40 + 1 + 3 + 10 = 54 */
    r_read += at(0, k) + at(1, 3) + qa[vk][0] - 4; /* 30 + 4 + 40 - 4 = 70 */
    r_read -= 14;                                   /* 110 */
    r_cidx = *qa[2] - *qa[1] + qa[0][1] - qa[3][1] - 18; /* 40 - 1 + 20 - 4 - 18 = 37 */

    qa[k] = &small[k];       /* RAM at a computed address */
    qa[k + 1] = big;         /* const at a computed address */
    r_walk = *qa[k] + qa[k + 1][2] - 2; /* 3 + 30 - 2 = 31 */

    s = 0;
    for (k = 0; k < 4; k++)
        put(k, k, k & 1);    /* big+0, &small[1], big+2, &small[3] */
    for (k = 0; k < 4; k++)
        s += *qa[k];         /* 10 + 2 + 30 + 4 = 46 */
    small[1] = 50;           /* read back through the stored RAM pointer */
    s += *qa[vk - 1];        /* 96 */
    qa[vk] = qa[vk - 1];
    s += qa[2][0] + 27 - 50; /* 96 + 50 - 23 = 123 */
    r_stored = s;

    r_mix = 0;
    for (k = 0; k < 4; k++)
        if (qa[k] == &small[1])
            r_mix++;
}
