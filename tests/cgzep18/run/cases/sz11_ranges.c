/* expect dig_n=10 dig_s=525 up_n=55 up_s=12485 mid_n=11 mid_s=1280 out_n=56 out_s=7140 one_n=1 none_n=0 low_n=3 low_s=6 edge_n=254 edge_s=32385 vol_n=11 ram_n=10 ram_s=335 rom_n=3 rom_s=28 im=508 um=14336 */
/* Range tests "x >= a && x <= b" (and "x < a || x > b") of bytes and
   ints: every byte value through a parameter, a RAM pointer and a table in
   program memory, ranges across the sign change, at the type's edges, of
   one value and empty, as values and as branches; a volatile operand is
   read twice as written. */
volatile unsigned char vv;
volatile unsigned int dig_n, dig_s, up_n, up_s, mid_n, mid_s, out_n, out_s, one_n, none_n;
volatile unsigned int low_n, low_s, edge_n, edge_s, vol_n, ram_n, ram_s, rom_n, rom_s;
volatile unsigned int im, um;
unsigned char cells[64];
static const char text[] = "09/:AF@Gaf`g 5Zz0x1F-";

static unsigned char is_dig(char c) { return c >= '0' && c <= '9'; }
static unsigned char upper(unsigned char u) { return u >= 200 && u <= 254; }
static unsigned char middle(signed char s) { return s >= -5 && s <= 5; }
static unsigned char outside(signed char s)
{
    if (s < -100 || s > 99)
        return 1;
    return 0;
}
static unsigned char single(unsigned char u) { return u >= 7 && u <= 7; }
static unsigned char empty(unsigned char u) { return u >= 9 && u <= 3; }
static unsigned char lowest(unsigned char u) { return u >= 1 && u <= 3; }
static unsigned char edges(signed char s) { return s >= -127 && s <= 126; }
static unsigned char vol(void) { return vv >= 10 && vv <= 20; }

static void ram_scan(unsigned char *p, unsigned char n)
{
    unsigned char i;
    for (i = 0; i < n; i++)
        if (p[i] >= 'a' && p[i] <= 'z') {
            ram_n++;
            ram_s += i;
        }
}

static void rom_scan(const char *s)
{
    unsigned char i;
    for (i = 0; s[i]; i++)
        if (s[i] < 'A' || s[i] > 'F')
            ;
        else {
            rom_n++;
            rom_s += i;
        }
}

static unsigned char ints(int i) { return i >= -300 && i <= 300; }
static unsigned char uints(unsigned int u) { return u >= 1000 && u < 20000; }

static const int iv[16] = {-32767 - 1, -301, -300, -299, -1, 0, 1, 299, 300, 301, 999, 1000, 1001, 19999, 20000, 32767};

void main(void)
{
    unsigned int n;
    unsigned char k;
    for (n = 0; n < 256; n++) {
        const unsigned char b = (unsigned char)n;
        if (is_dig((char)b)) { dig_n++; dig_s += n; }
        if (upper(b)) { up_n++; up_s += n; }
        if (middle((signed char)b)) { mid_n++; mid_s += n; }
        if (outside((signed char)b)) { out_n++; out_s += n; }
        if (lowest(b)) { low_n++; low_s += n; }
        if (edges((signed char)b)) { edge_n++; edge_s += n; }
        if (single(b))
            one_n++;
        if (empty(b))
            none_n++;
        vv = b;
        if (vol())
            vol_n++;
    }
    for (k = 0; k < sizeof cells; k++)
        cells[k] = (unsigned char)(k * 5 + 70);
    ram_scan(cells, sizeof cells);
    rom_scan(text);
    for (k = 0; k < 16; k++) {
        if (ints(iv[k]))
            im |= 1u << k;
        if (uints((unsigned int)iv[k]))
            um |= 1u << k;
    }
}
