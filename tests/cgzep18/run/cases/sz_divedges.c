/* expect ub=37814 uw=18312 ul=4248015112 sb=39643 sw=31323 sl=3659954779 dz=22450 pq=56629 pl=732621015 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* a / b and a % b of every pair of edge operands of each size, unsigned
   and signed, folded per size into sum * 31 + quotient, then + remainder
   (signed chars divide as ints: -128 / -1 is 128; the int and long
   minimum by -1 overflows and is left out). By zero, the routines' answer:
   a quotient of all ones and the dividend as remainder. Then the operands
   as parameters, a quotient and a remainder of one pair taken together. */
volatile unsigned char ubv[6] = {0, 1, 7, 128, 254, 255};
volatile unsigned int uwv[8] = {0, 1, 10, 255, 256, 32768u, 65534u, 65535u};
volatile unsigned long ulv[8] = {0, 1, 10, 0xFFFFUL, 0x10000UL, 0x80000000UL, 0xFFFFFFFEUL, 0xFFFFFFFFUL};
volatile signed char sbv[7] = {0, 1, -1, 7, -7, 127, -128};
volatile int swv[7] = {0, 1, -1, 10, -10, 32767, -32767 - 1};
volatile long slv[7] = {0, 1, -1, 10, -10, 2147483647L, -2147483647L - 1};
volatile unsigned int ub, uw, sb, sw, dz, pq;
volatile unsigned long ul, sl, pl;

unsigned int wpair(unsigned int a, unsigned int b)
{
    unsigned int q = a / b;
    unsigned int r = a % b;
    return q * 7u + r;
}

unsigned int spair(int a, int b)
{
    int q = a / b;
    int r = a % b;
    return (unsigned int)q * 3u + (unsigned int)r;
}

unsigned long lpair(long a, long b)
{
    return (unsigned long)(a / b) * 5u + (unsigned long)(a % b);
}

unsigned int ubytes(void)
{
    unsigned char i, j;
    unsigned int s = 0;
    for (i = 0; i < 6; i++)
        for (j = 1; j < 6; j++) {
            s = s * 31u + (unsigned int)(ubv[i] / ubv[j]);
            s = s * 31u + (unsigned int)(ubv[i] % ubv[j]);
        }
    return s;
}

unsigned int uwords(void)
{
    unsigned char i, j;
    unsigned int s = 0;
    for (i = 0; i < 8; i++)
        for (j = 1; j < 8; j++) {
            s = s * 31u + uwv[i] / uwv[j];
            s = s * 31u + uwv[i] % uwv[j];
        }
    return s;
}

unsigned long ulongs(void)
{
    unsigned char i, j;
    unsigned long t = 0;
    for (i = 0; i < 8; i++)
        for (j = 1; j < 8; j++) {
            t = t * 31u + ulv[i] / ulv[j];
            t = t * 31u + ulv[i] % ulv[j];
        }
    return t;
}

unsigned int sbytes(void)
{
    unsigned char i, j;
    unsigned int s = 0;
    for (i = 0; i < 7; i++)
        for (j = 1; j < 7; j++) {
            int q = sbv[i] / sbv[j];
            int r = sbv[i] % sbv[j];
            s = s * 31u + (unsigned int)q;
            s = s * 31u + (unsigned int)r;
        }
    return s;
}

unsigned int swords(void)
{
    unsigned char i, j;
    unsigned int s = 0;
    for (i = 0; i < 7; i++)
        for (j = 1; j < 7; j++) {
            int q, r;
            if (swv[i] == -32767 - 1 && swv[j] == -1)
                continue;
            q = swv[i] / swv[j];
            r = swv[i] % swv[j];
            s = s * 31u + (unsigned int)q;
            s = s * 31u + (unsigned int)r;
        }
    return s;
}

unsigned long slongs(void)
{
    unsigned char i, j;
    unsigned long t = 0;
    for (i = 0; i < 7; i++)
        for (j = 1; j < 7; j++) {
            long q, r;
            if (slv[i] == -2147483647L - 1 && slv[j] == -1)
                continue;
            q = slv[i] / slv[j];
            r = slv[i] % slv[j];
            t = t * 31u + (unsigned long)q;
            t = t * 31u + (unsigned long)r;
        }
    return t;
}

unsigned int byzero(void)
{
    unsigned int s = 0;
    s = s * 31u + (unsigned char)(ubv[4] / ubv[0]);
    s = s * 31u + (unsigned char)(ubv[4] % ubv[0]);
    s = s * 31u + uwv[3] / uwv[0];
    s = s * 31u + uwv[3] % uwv[0];
    s = s * 31u + (unsigned int)(signed char)(sbv[4] / sbv[0]);
    s = s * 31u + (unsigned int)(signed char)(sbv[4] % sbv[0]);
    s = s * 31u + (unsigned int)(swv[4] / swv[0]);
    s = s * 31u + (unsigned int)(swv[4] % swv[0]);
    s = s * 31u + (unsigned int)(ulv[2] / ulv[0]);
    s = s * 31u + (unsigned int)(ulv[2] % ulv[0]);
    s = s * 31u + (unsigned int)(slv[4] / slv[0]);
    s = s * 31u + (unsigned int)(slv[4] % slv[0]);
    return s;
}

unsigned int wparams(void)
{
    unsigned char i, j;
    unsigned int s = 0;
    for (i = 0; i < 8; i++)
        for (j = 1; j < 8; j++)
            s = s * 31u + wpair(uwv[i], uwv[j]);
    for (i = 0; i < 7; i++)
        for (j = 1; j < 7; j++)
            if (!(swv[i] == -32767 - 1 && swv[j] == -1))
                s = s * 31u + spair(swv[i], swv[j]);
    return s;
}

unsigned long lparams(void)
{
    unsigned char i, j;
    unsigned long t = 0;
    for (i = 0; i < 7; i++)
        for (j = 1; j < 7; j++)
            if (!(slv[i] == -2147483647L - 1 && slv[j] == -1))
                t = t * 31u + lpair(slv[i], slv[j]);
    return t;
}

void main(void)
{
    ub = ubytes();
    uw = uwords();
    ul = ulongs();
    sb = sbytes();
    sw = swords();
    sl = slongs();
    dz = byzero();
    pq = wparams();
    pl = lparams();
}
