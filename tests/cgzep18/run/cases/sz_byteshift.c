/* expect h0=10805 h1=4904 h2=22164 h3=8396 h4=24178 keep=23 */
/* An unsigned byte shifted by 3, 4, 5 and 7 into a temporary is formed in W
   from the byte where it lies: over the edge values, from a banked member
   and a volatile byte, with the source unchanged afterwards; and a byte
   temporary by 3 in place. Each checksum is h = 5h + value. */
const unsigned char vals[] = { 0x00, 0x01, 0x07, 0x08, 0x1F, 0x55, 0x80, 0x81, 0xA5, 0xF0, 0xFE, 0xFF };
struct big { unsigned char pad[250]; unsigned char v; } bg;
volatile unsigned char vb;
volatile unsigned int h0, h1, h2, h3, h4;
volatile unsigned char keep;

unsigned int mix(unsigned int h, unsigned char v)
{
    return h * 5u + v;
}

void main(void)
{
    unsigned char i, x;
    for (i = 0; i < sizeof vals / sizeof vals[0]; i++) {
        x = vals[i];
        h0 = mix(h0, (unsigned char)(x >> 3));
        h0 = mix(h0, (unsigned char)(x >> 4));
        h0 = mix(h0, (unsigned char)(x >> 5));
        h0 = mix(h0, (unsigned char)(x >> 7));
        h1 = mix(h1, (unsigned char)(x << 3));
        h1 = mix(h1, (unsigned char)(x << 4));
        h1 = mix(h1, (unsigned char)(x << 5));
        h1 = mix(h1, (unsigned char)(x << 7));
        bg.v = x;
        h2 = mix(h2, (unsigned char)((bg.v >> 3) + (bg.v << 5)));
        h2 = mix(h2, (unsigned char)((bg.v >> 7) | (bg.v << 4)));
        vb = x;
        h3 = mix(h3, (unsigned char)((vb >> 5) ^ (vb << 3)));
        keep += bg.v;
        h4 = mix(h4, (unsigned char)((unsigned char)(x + vb) >> 3));
        h4 = mix(h4, (unsigned char)((unsigned char)(x ^ 0x3C) << 3));
    }
}
