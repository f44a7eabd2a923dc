/* expect h0=25114 h1=1844 h2=3232 h3=20288 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* x = (y << k) op z and x = (y >> k) op z, and z op the shift, formed in x:
   the destination as the shifted value, + - & | ^ at every width and both
   signs, variable and constant counts; and the shapes that stay as they
   are: z reading the destination, a shift that calls beside a variable,
   a call inside z that changes the destination global, the shift on the
   right of a subtraction, and a function's value, whose bytes are its
   parameters'. Each checksum is h = 31h + value. */
const unsigned long lvals[] = { 0x00000000UL, 0x00000001UL, 0x7FFFFFFFUL, 0x80000000UL, 0xA55A0FF0UL, 0xFFFFFFFFUL };
const unsigned int wvals[] = { 0x0000, 0x0001, 0x7FFF, 0x8000, 0xA55A, 0xFFFF };
const unsigned char bvals[] = { 0x00, 0x01, 0x7F, 0x80, 0xA5, 0xFF };
volatile unsigned int h0, h1, h2, h3;
unsigned int gw;

unsigned int mix(unsigned int h, unsigned int v)
{
    return h * 31u + v;
}

unsigned int mixl(unsigned int h, unsigned long v)
{
    return mix(mix(h, (unsigned int)v), (unsigned int)(v >> 16));
}

unsigned int twice(unsigned int v)
{
    return v + v;
}

/* Changes the global the statement stores into. */
unsigned int bumpg(void)
{
    gw += 3;
    return gw;
}

/* A function's value shares its bytes with the parameters: the value is
   not formed in place while a parameter is still to be read. */
unsigned int shlret(unsigned int a, unsigned char n)
{
    return a << n;
}

unsigned long shrret(unsigned long a, unsigned char n)
{
    return a >> n;
}

unsigned int mixret(unsigned int a, unsigned int b)
{
    return (a << 3) + b;
}

unsigned int shlfirst(unsigned int n, unsigned int a)
{
    return a << n;
}

unsigned int mixfirst(unsigned int b, unsigned int a)
{
    return (a << 3) + b;
}

unsigned long negfirst(unsigned long b, unsigned long a)
{
    return -(a + b);
}

unsigned char notret(unsigned char a, unsigned char b)
{
    return ~(a & b);
}

void main(void)
{
    unsigned char i, j, n, c, e;
    unsigned int w, u;
    int s, m;
    unsigned long r, bit;
    for (i = 0; i < sizeof bvals; i++) {
        for (j = 0; j < sizeof bvals; j++) {
            n = j & 7;
            e = bvals[j];
            c = bvals[i];
            u = wvals[i];
            bit = lvals[j];
            r = lvals[i];
            /* The destination shifted, then combined with another value. */
            r = (r >> 1) + bit; h0 = mixl(h0, r);
            r = (r << 1) | ((bit >> n) & 1); h0 = mixl(h0, r);
            r = (bit << n) ^ r; h0 = mixl(h0, r);
            w = u;
            w = (w << 1) | (unsigned int)e; h1 = mix(h1, w);
            w = (u >> 3) ^ 0x1234; h1 = mix(h1, w);
            w = e + (u << 2); h1 = mix(h1, w);
            w = (u >> n) - e; h1 = mix(h1, w);
            w = e - (u >> n); h1 = mix(h1, w);
            c = (c >> 1) ^ 0x8C; h2 = mix(h2, c);
            c = (unsigned char)((c << 1) ^ 7); h2 = mix(h2, c);
            c = (unsigned char)((e << n) - c); h2 = mix(h2, c);
            c = (unsigned char)((c >> 1) + (e >> 2)); h2 = mix(h2, c);
            s = (int)(u >> 2) - 0x1000;
            m = (int)e - 100;
            s = (s >> 2) - m; h2 = mix(h2, (unsigned int)s);
            s = (s >> n) & m; h2 = mix(h2, (unsigned int)s);
            /* The other operand reads the destination or calls. */
            w = (u << 1) + w; h3 = mix(h3, w);
            w = (twice(u) << 2) + 7; h3 = mix(h3, w);
            w = (twice(u) << 2) + e; h3 = mix(h3, w);
            gw = u;
            gw = (u << 1) + bumpg(); h3 = mix(h3, gw);
            gw = (bumpg() << 1) | 1; h3 = mix(h3, gw);
            h3 = mix(h3, shlret(u, n));
            h3 = mixl(h3, shrret(r, n));
            h3 = mix(h3, mixret(u, w));
            h3 = mix(h3, notret(c, e));
            h3 = mix(h3, shlfirst(n, u));
            h3 = mix(h3, mixfirst(w, u));
            h3 = mixl(h3, negfirst(bit, r));
        }
    }
}
