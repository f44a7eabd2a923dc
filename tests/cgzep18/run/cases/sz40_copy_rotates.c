/* expect r_shr=2127503232 r_shl=1447252864 r_sar=2323081216 r_far=2748774528 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte copied to another and shifted there by one or two places, the
   source kept: unsigned and signed, for every byte value, into locals and
   into a byte out of the access bank. */
unsigned char far_pad[150];
unsigned char far_b;
volatile unsigned long r_shr, r_shl, r_sar, r_far;

unsigned char halves(unsigned char x)
{
    unsigned char q, idx, r;
    q = (unsigned char)(x ^ 0x5A);
    r = (unsigned char)(x + 3);
    idx = q >> 1;
    r ^= idx;
    idx = q >> 2;
    return (unsigned char)(idx + q + r);
}

unsigned char doubles(unsigned char x)
{
    unsigned char c, d, e;
    c = (unsigned char)(x - 0x41);
    e = (unsigned char)(x | 0x81);
    d = (unsigned char)(c << 1);
    return (unsigned char)(d ^ e ^ c);
}

signed char signed_halves(signed char x)
{
    signed char c, h, e;
    c = (signed char)(x + 0x40);
    e = (signed char)(x ^ 0x33);
    h = c >> 1;
    return (signed char)(h - e + c);
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < 256; i++) {
        r_shr = r_shr * 31 + halves((unsigned char)i);
        r_shl = r_shl * 31 + doubles((unsigned char)i);
        r_sar = r_sar * 31 + (unsigned char)signed_halves((signed char)i);
        far_pad[149] = (unsigned char)i;
        far_b = far_pad[149] >> 1;
        r_far = r_far * 31 + far_b + far_pad[149];
    }
}
