/* expect h0=-8352 h1=28590 h2=-26829 h3=-16158 h4=-11118 h5=-5810 h6=5903 */
/* A signed int divided by 8, 16, 32, 2048 and 4096 in line, the shift
   loop counting in PRODL: as a statement, as x /= 16, nested in sums,
   next to byte products (which use PRODL too) before and after it, over
   INT_MIN, INT_MAX, negative values with and without a remainder, 0. */
typedef int SI;
typedef unsigned char UC;
volatile SI vals[6] = { -32767 - 1, -17, -1, 0, 15, 32767 };
volatile UC vc = 13, vd = 19;
volatile SI h0, h1, h2, h3, h4, h5, h6;

SI mix(SI x, UC c, UC d)
{
    return (SI)(UC)(c * d) + x / 16 + (SI)(UC)(c * (UC)(d + 1));
}

void main(void)
{
    UC i;
    SI s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0;
    for (i = 0; i < 6; i++) {
        SI x = vals[i], y;
        UC c = vc, d = vd;
        y = x / 8;
        s0 = s0 * 3 + y;
        y = x;
        y /= 16;
        s1 = s1 * 3 + y;
        s2 = s2 * 3 + (SI)(UC)(c * d) + x / 32;
        s3 = s3 * 3 + x / 16 * (SI)(UC)(c * d);
        s4 = s4 * 3 + mix(x, c, d);
        y = x / 2048;
        s5 = s5 * 3 + y + x / 4096;
        s6 = s6 * 3 + (x / 8 + x / 16) - x / 32;
    }
    h0 = s0; h1 = s1; h2 = s2; h3 = s3; h4 = s4; h5 = s5; h6 = s6;
}
