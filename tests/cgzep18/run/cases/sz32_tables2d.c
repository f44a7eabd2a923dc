/* expect r0=19197 r1=20402 r2=13200 r3=205 r4=-29764 r5=-26946 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Elements of 2-D tables: a transpose in place through a pointer to rows
   of ints, bytes through a pointer to rows and from the table itself,
   rows reached back from a later row by a negative signed index, reversed
   indices, an int table over 256 bytes by name and through a pointer that
   every call gives it, and a byte table across a bank boundary (offsets
   255, 256 and 269). */
volatile int r0, r1, r2, r3, r4, r5;
static int m[3][3] = { { 256, 0, -1 }, { 0, 181, -181 }, { 32767, -32768, 181 } };
unsigned char b[5][7];
int big[12][12];
static int rows4[4][4];

void transpose(int (*a)[3])
{
    unsigned char r, c;
    int t;
    for (r = 0; r < 3; r++)
        for (c = (unsigned char)(r + 1); c < 3; c++) {
            t = a[r][c];
            a[r][c] = a[c][r];
            a[c][r] = t;
        }
}

unsigned int byteat(unsigned char (*p)[7], unsigned char r, unsigned char c)
{
    return p[r][c];
}

int back(int (*p)[4], signed char r, unsigned char c)
{
    return p[r][c];
}

int bigat(unsigned char r, unsigned char c)
{
    return big[r][c];
}

unsigned char wide[3][90];

int sumdiag(int (*p)[12])
{
    unsigned char i;
    unsigned int s = 0;
    for (i = 0; i < 12; i++)
        s = s * 3 + (unsigned int)(p[i][11 - i] - p[i][i]);
    return (int)s;
}

unsigned int wideat(unsigned char (*p)[90], unsigned char r, unsigned char c)
{
    return p[r][c];
}

void main(void)
{
    unsigned char r, c;
    unsigned int s = 0;
    transpose(m);
    for (r = 0; r < 3; r++)
        for (c = 0; c < 3; c++)
            s = s * 31 + (unsigned int)m[r][c];
    r0 = s;
    for (r = 0; r < 5; r++)
        for (c = 0; c < 7; c++)
            b[r][c] = (unsigned char)(r * 40 + c * 3 + 200);
    s = 0;
    for (r = 0; r < 5; r++)
        for (c = 0; c < 7; c++)
            s = s * 7 + byteat(b, r, c) + b[4 - r][6 - c];
    r1 = s;
    for (r = 0; r < 4; r++)
        for (c = 0; c < 4; c++)
            rows4[r][c] = (int)(r * 1000 - c * 300);
    r2 = back(&rows4[3], -3, 0) + 3 * back(&rows4[3], -1, 3) + 5 * back(&rows4[2], 1, 2) + 7 * back(&rows4[1], -1, 1);
    for (r = 0; r < 12; r++)
        for (c = 0; c < 12; c++)
            big[r][c] = (int)(r * 12 + c) - 100;
    r3 = bigat(11, 11) * 3 + bigat(10, 0) - bigat(0, 11) + bigat(5, 7);
    r4 = sumdiag(big);
    for (r = 0; r < 3; r++)
        for (c = 0; c < 90; c++)
            wide[r][c] = (unsigned char)(r * 90 + c);
    r5 = wideat(wide, 2, 89) * 1000 + wideat(wide, 2, 75) * 100 + wideat(wide, 2, 76) * 10 + wideat(wide, 0, 0) +
         wideat(wide, 1, 0);
}
