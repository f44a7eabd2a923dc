/* expect s_from=50816 s_mix=38976 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte parameter stored and then combined with literals while W still
   holds it: packed BCD back to binary, and a mask, an add (carry out of
   the byte) and a shift of the same byte, for every byte value. */
volatile unsigned int s_from, s_mix;

unsigned char from_bcd(unsigned char b) { return (unsigned char)((b >> 4) * 10 + (b & 15)); }
unsigned char mix(unsigned char b) { return (unsigned char)(((b & 0x3C) ^ (unsigned char)(b + 0x55)) | (b >> 1)); }

void main(void)
{
    unsigned int i;
    for (i = 0; i < 256; i++) {
        s_from += from_bcd((unsigned char)i) * (i + 1);
        s_mix += mix((unsigned char)i) * (i + 1);
    }
}
