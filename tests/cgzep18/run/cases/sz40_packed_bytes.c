/* expect r_text=2329214157 r_len=12 r_far=412937608 r_sum=25116052 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Bytes packed into a long by shifts and ors, some only while in range,
   and cut again into six-bit groups through a table: the code keeps
   partial results in temporaries written under more than one name.
   Edge bytes 0, 0x7f, 0x80, 0xff, and an output buffer out of the
   access bank. */
static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const unsigned char in0[] = { 0x00, 0xFF, 0x80, 0x7F, 0x01, 0xFE, 0x10, 0x20 };
volatile unsigned char vin[5] = { 0xFF, 0x00, 0x80, 0x7F, 0xAA };
char out[16];
char far_out[200];
volatile unsigned long r_text, r_sum, r_far;
volatile unsigned char r_len;

unsigned char encode(const unsigned char *in, unsigned char n, char *o)
{
    unsigned char i = 0, k = 0;
    unsigned long triple;
    while (i < n) {
        triple = (unsigned long)in[i] << 16;
        if (i + 1 < n)
            triple |= (unsigned int)in[i + 1] << 8;
        if (i + 2 < n)
            triple |= in[i + 2];
        o[k++] = digits[(triple >> 18) & 63];
        o[k++] = digits[(triple >> 12) & 63];
        o[k++] = i + 1 < n ? digits[(triple >> 6) & 63] : '=';
        o[k++] = i + 2 < n ? digits[triple & 63] : '=';
        i += 3;
    }
    o[k] = 0;
    return k;
}

/* The same packing of bytes read from volatile RAM, signed and unsigned. */
unsigned long pack(unsigned char a, signed char b, unsigned char c)
{
    unsigned long t = (unsigned long)a << 16;
    t |= (unsigned int)(unsigned char)b << 8;
    t |= c;
    return t ^ ((t >> 6) & 0x3F3F3FUL);
}

unsigned long weigh(const char *s, unsigned char n)
{
    unsigned long w = 0;
    unsigned char i;
    for (i = 0; i <= n; i++)
        w = w * 31 + (unsigned char)s[i];
    return w;
}

void main(void)
{
    unsigned char i, n;
    n = encode(in0, sizeof in0, out);
    r_text = weigh(out, n);
    r_len = n;
    n = encode(in0 + 1, 2, far_out);
    r_far = weigh(far_out, n);
    n = encode(in0 + 3, 1, far_out + 100);
    r_far = r_far * 7 + weigh(far_out + 100, n);
    for (i = 0; i < 3; i++)
        r_sum += pack(vin[i], (signed char)vin[i + 1], vin[i + 2]);
}
