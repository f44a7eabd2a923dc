/* expect r0=1 r1=1 r2=1 r3=1 r4=1 r5=-20639 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* One element of a 2-D table stored from another element: ints and bytes
   of a table in bank 0 (transposed in place, rows swapped, copied from a
   pointer and from another table), a volatile table, and a table too
   large for bank 0. Each result is 1 when every element holds what it
   should. */
volatile int r0, r1, r2, r3, r4, r5;
static int m[3][3] = { { 0, -1, 0x7fff }, { (int)0x8000, 0xff, 0x80 }, { 0x7f, 0x100, -256 } };
static unsigned char b[4][5] = { { 0, 0xff, 0x80, 0x7f, 1 }, { 2, 3, 4, 5, 6 }, { 7, 8, 9, 10, 11 }, { 12, 13, 14, 15, 16 } };
volatile int vm[2][2] = { { -1, 0x1234 }, { (int)0x8000, 0x7fff } };
int big[10][20];
static int src[3] = { 0x0102, -2, 0x7ffe };
static signed char sb[4][5];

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

void swaprows(unsigned char (*p)[5], unsigned char i, unsigned char j)
{
    unsigned char c, t;
    for (c = 0; c < 5; c++) {
        t = p[i][c];
        p[i][c] = p[j][c];
        p[j][c] = t;
    }
}

void fromptr(int (*a)[3], const int *s, unsigned char r)
{
    unsigned char c;
    for (c = 0; c < 3; c++)
        a[r][c] = s[c];
}

void main(void)
{
    unsigned char r, c, ok;
    int t;
    transpose(m);
    r0 = m[0][1] == (int)0x8000 && m[1][0] == -1 && m[0][2] == 0x7f && m[2][0] == 0x7fff && m[1][2] == 0x100 &&
         m[2][1] == 0x80 && m[0][0] == 0 && m[1][1] == 0xff && m[2][2] == -256;
    swaprows(b, 0, 3);
    swaprows(b, 2, 2);
    r1 = b[0][0] == 12 && b[0][4] == 16 && b[3][0] == 0 && b[3][1] == 0xff && b[3][2] == 0x80 && b[3][3] == 0x7f &&
         b[3][4] == 1 && b[2][2] == 9 && b[1][0] == 2;
    fromptr(m, src, 1);
    r2 = m[1][0] == 0x0102 && m[1][1] == -2 && m[1][2] == 0x7ffe && m[0][1] == (int)0x8000 && m[2][0] == 0x7fff;
    t = vm[0][1];
    r = 1;
    c = 0;
    vm[0][r] = vm[r][c];
    vm[r][c] = t;
    r3 = vm[0][1] == (int)0x8000 && vm[1][0] == 0x1234 && vm[0][0] == -1 && vm[1][1] == 0x7fff;
    for (r = 0; r < 10; r++)
        for (c = 0; c < 20; c++)
            big[r][c] = (int)(r * 20 + c) - 0x80;
    for (r = 0; r < 9; r++)
        big[r][19 - r] = big[r + 1][r];
    ok = 1;
    for (r = 0; r < 9; r++)
        if (big[r][19 - r] != (int)((r + 1) * 20 + r) - 0x80)
            ok = 0;
    r4 = ok && big[9][10] == 190 - 0x80;
    for (r = 0; r < 4; r++)
        for (c = 0; c < 5; c++)
            sb[r][c] = (signed char)b[3 - r][4 - c];
    for (r = 0; r < 4; r++)
        for (c = 0; c < 5; c++)
            sb[c % 4][r] = sb[r][c];
    t = 0;
    for (r = 0; r < 4; r++)
        for (c = 0; c < 5; c++)
            t = t * 3 + sb[r][c];
    r5 = t;
}
