/* expect bad=0 q0=123456 r0=789 q2=65537 r2=0 s0=0x0 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* x |= (y >> n) & 1 with n a variable: the shift-and-subtract division
   (n from 31 down to 0, a signed count), a word's bits gathered back into
   a word (n 15 down to 0), and x the same variable as y, with counts that
   cross every byte of a long; from all ones, the sign bit, zero. */
volatile unsigned long nn[6] = {0x75BCD15UL, 0xFFFFFFFFUL, 0xFFFFFFFFUL, 0x80000000UL, 0x0UL, 0x1UL};
volatile unsigned int dd[6] = {0x3E8u, 0x1u, 0xFFFFu, 0x3u, 0x7u, 0x1u};
const unsigned long qwant[6] = {0x1E240UL, 0xFFFFFFFFUL, 0x10001UL, 0x2AAAAAAAUL, 0x0UL, 0x1UL};
const unsigned int rwant[6] = {0x315u, 0x0u, 0x0u, 0x2u, 0x0u, 0x0u};
volatile unsigned int ws[4] = {0xFFFFu, 0x8001u, 0xA5C3u, 0x0u};
volatile unsigned long ss[4] = {0x80000000UL, 0x40000000UL, 0x10000UL, 0xFFFFFFFEUL};
const unsigned long swant[4] = {0x0UL, 0x0UL, 0x200004UL, 0xFFFFFFFEUL};
volatile unsigned long q0, q2, s0;
volatile unsigned int r0, r2;
volatile unsigned char bad;

unsigned long divide(unsigned long n, unsigned int d, unsigned int *rem)
{
    unsigned long q = 0, r = 0;
    signed char i;
    for (i = 31; i >= 0; i--) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= 1UL << i;
        }
    }
    *rem = (unsigned int)r;
    return q;
}

unsigned int gather(unsigned int w)
{
    unsigned int x = 0;
    unsigned char i = 16;
    while (i--) {
        x <<= 1;
        x |= (w >> i) & 1;
    }
    return x;
}

unsigned long selfbits(unsigned long r)
{
    unsigned char k;
    for (k = 0; k < 32; k++) {
        r |= (r >> k) & 1;
        if (k % 7 == 3)
            r <<= 1;
    }
    return r;
}

void main(void)
{
    unsigned char i;
    unsigned int rem;
    for (i = 0; i < 6; i++) {
        if (divide(nn[i], dd[i], &rem) != qwant[i] || rem != rwant[i])
            bad++;
    }
    q0 = divide(nn[0], dd[0], &rem);
    r0 = rem;
    q2 = divide(nn[2], dd[2], &rem);
    r2 = rem;
    for (i = 0; i < 4; i++)
        if (gather(ws[i]) != ws[i])
            bad++;
    for (i = 0; i < 4; i++)
        if (selfbits(ss[i]) != swant[i])
            bad++;
    s0 = selfbits(ss[0]);
}
