/* expect r0=0xf0f r1=0x1f1f r2=0xdbf7 r3=0xff07 r4=0x8088 r5=0x2501 r6=0x7fae r7=0x401 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* A row times a constant plus a column, computed again after calls: one
   call that leaves the product alone, one that multiplies, one that writes
   the row; the row volatile; a 2-D table of 6-byte rows; rows and columns
   at 0, 0x7f/0x80 sums and 0xff wrapping. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7;
unsigned char map[8] = { 0xff, 0x7f, 0x80, 0, 1, 0xfe, 0x55, 0xaa };
unsigned char table[4][6] = { { 1, 2, 3, 4, 5, 6 }, { 0x7f, 0x80, 0xff, 0, 9, 8 },
                              { 10, 20, 30, 40, 50, 60 }, { 0xfe, 0xfd, 0xfc, 0xfb, 0xfa, 0xf9 } };
unsigned char row, seen;
volatile unsigned char vrow;

static unsigned char bit(unsigned char n) { return (map[n >> 3] >> (n & 7)) & 1; }
static unsigned char scale(unsigned char n) { return (unsigned char)(n * 5 + 1); }
static unsigned char bump(unsigned char n) { row++; return n; }

unsigned int first_clear(void)
{
    unsigned char i, b;
    for (i = 0; i < sizeof map; i++)
        for (b = 0; b < 8; b++)
            if (!bit((unsigned char)(i * 8 + b))) {
                seen = (unsigned char)(i * 8 + b);
                return (unsigned int)(i * 8 + b) << 8 | seen;
            }
    return 0xffff;
}

unsigned int around_multiply(unsigned char i, unsigned char b)
{
    unsigned char x = scale((unsigned char)(i * 8 + b));
    return (unsigned int)(unsigned char)(x + (unsigned char)(i * 8 + b)) << 8 | (unsigned char)(i * 8 + b);
}

unsigned int around_write(unsigned char b)
{
    unsigned char x = bump((unsigned char)(row * 8 + b));
    return (unsigned int)x << 8 | (unsigned char)(row * 8 + b);
}

unsigned int volatile_row(unsigned char b)
{
    unsigned char x = bit((unsigned char)(vrow * 8 + b));
    vrow++;
    return (unsigned int)(unsigned char)(vrow * 8 + b) << 8 | x;
}

unsigned int cells(void)
{
    unsigned char r, c;
    unsigned int s = 0;
    for (r = 0; r < 4; r++)
        for (c = 0; c < 6; c++) {
            s = s * 3 + table[r][c];
            if (bit((unsigned char)(r * 6 + c)))
                s += table[r][c];
        }
    return s;
}

void main(void)
{
    r0 = first_clear();
    map[0] = 0xff;
    map[1] = 0xff;
    map[2] = 0xff;
    map[3] = 0x7f;
    r1 = first_clear();
    r2 = around_multiply(0x1f, 0xff) ^ (around_multiply(0, 0) << 4);
    row = 0x1f;
    r3 = around_write(7);
    row = 0;
    r4 = around_write(0x80);
    vrow = 3;
    r5 = volatile_row(5);
    r6 = cells();
    r7 = row | (unsigned int)vrow << 8;
}
