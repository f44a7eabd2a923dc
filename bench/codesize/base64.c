/* Base64 encoding of a short buffer. */
static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const unsigned char input[] = { 'z', 'e', 'p', 0x00, 0xFF, 0x10, 0x20 };
/* Seven input bytes make three groups of four characters, 12 in all, and the closing 0 makes 13. */
char encoded[16];

unsigned char encode(const unsigned char *in, unsigned char n, char *out)
{
    unsigned char i = 0, o = 0;
    unsigned long triple;
    while (i < n) {
        /* Widened before the shift, since a 16-bit int would lose the byte. */
        triple = (unsigned long)in[i] << 16;
        if (i + 1 < n)
            triple |= (unsigned int)in[i + 1] << 8;
        if (i + 2 < n)
            triple |= in[i + 2];
        out[o++] = alphabet[(triple >> 18) & 63];
        out[o++] = alphabet[(triple >> 12) & 63];
        out[o++] = i + 1 < n ? alphabet[(triple >> 6) & 63] : '=';
        /* The last group holds one byte, so this and the line above both write '='. */
        out[o++] = i + 2 < n ? alphabet[triple & 63] : '=';
        i += 3;
    }
    out[o] = 0;
    return o;
}

void main(void)
{
    encode(input, sizeof input, encoded);
    for (;;)
        ;
}
