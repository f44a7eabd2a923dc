/* expect bu_s0=53122 bu_s1=45361 bu_s2=65382 */
/* options */
/* options --stack=reentrant */
/* An unsigned byte plus a constant against another unsigned byte, both
   widened to int: sums at and past 255, limits of 0 and 255, both senses,
   negated; operands in the access bank, in a far bank
   and through a volatile. */
unsigned char bu_far[250];
volatile unsigned char bu_vi;
unsigned char bu_vals[8] = {0, 1, 2, 3, 127, 253, 254, 255};
unsigned int bu_s0, bu_s1, bu_s2;

unsigned int bu_mask(unsigned char i, unsigned char n)
{
    unsigned int m = 0;
    if (i + 0 < n)
        m |= 0x1;
    if (i + 1 < n)
        m |= 0x2;
    if (i + 2 < n)
        m |= 0x4;
    if (i + 128 < n)
        m |= 0x8;
    if (i + 254 < n)
        m |= 0x10;
    if (i + 255 < n)
        m |= 0x20;
    if (i + 1 >= n)
        m |= 0x40;
    if (i + 254 >= n)
        m |= 0x80;
    if (!(i + 2 < n))
        m |= 0x100;
    if (!(i + 3 >= n))
        m |= 0x200;
    return m;
}

unsigned int bu_farmask(void)
{
    unsigned int m = 0;
    if (bu_far[0] + 1 < bu_far[249])
        m |= 0x1;
    if (bu_far[249] + 1 >= bu_far[0])
        m |= 0x2;
    if (bu_vi + 2 < bu_far[249])
        m |= 0x4;
    if (bu_far[249] + 2 < bu_vi)
        m |= 0x8;
    return m;
}

void main(void)
{
    unsigned char a, b;
    for (a = 0; a < 8; a++)
        for (b = 0; b < 8; b++) {
            bu_s0 = bu_s0 * 31u + bu_mask(bu_vals[a], bu_vals[b]);
            bu_far[0] = bu_vals[a];
            bu_far[249] = bu_vals[b];
            bu_vi = bu_vals[(a + b) & 7];
            bu_s1 = bu_s1 * 31u + bu_farmask();
            bu_s2 = bu_s2 * 7u + bu_mask(bu_vals[b], bu_vals[a]);
        }
}
