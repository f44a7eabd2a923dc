/* expect r0=1 r1=1 r2=1 r3=1 r4=1 r5=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Elements swapped through two pointers, the third address the same as
   the second: longs, ints and signed bytes of 2-D tables in bank 0, two
   tables swapped with each other, a table past bank 0, the members of a
   struct element written before it is read again, and a volatile table.
   Each result is 1 when every element holds what it should. */
volatile int r0, r1, r2, r3, r4, r5;
static long l[3][3] = { { 0, -1, 0x7fffffffL }, { (long)0x80000000UL, 0xff, 0x80 }, { 0x7f, 0x10000L, -256 } };
static int m[3][3] = { { 0, -1, 0x7fff }, { (int)0x8000, 0xff, 0x80 }, { 0x7f, 0x100, -256 } };
static int n[3][3] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } };
static signed char s[3][3] = { { 0, -1, 127 }, { -128, 1, -2 }, { 0x7f, -0x7f, 3 } };
int big[10][20];
struct pt {
    int x;
    unsigned char y;
};
struct pt pts[4] = { { -1, 0xff }, { 0x7fff, 0x80 }, { (int)0x8000, 0x7f }, { 0, 0 } };
volatile int vm[2][2] = { { -1, 0x1234 }, { (int)0x8000, 0x7fff } };

void swap_l(long (*a)[3])
{
    unsigned char r, c;
    long t;
    for (r = 0; r < 3; r++)
        for (c = (unsigned char)(r + 1); c < 3; c++) {
            t = a[r][c];
            a[r][c] = a[c][r];
            a[c][r] = t;
        }
}

void swap_s(void)
{
    unsigned char r, c;
    signed char t;
    for (r = 0; r < 3; r++)
        for (c = (unsigned char)(r + 1); c < 3; c++) {
            t = s[r][c];
            s[r][c] = s[c][r];
            s[c][r] = t;
        }
}

/* a[r][c] with b[c][r]: the third address is b's element again */
void swap_two(int (*a)[3], int (*b)[3])
{
    unsigned char r, c;
    int t;
    for (r = 0; r < 3; r++)
        for (c = 0; c < 3; c++)
            if (r != c) {
                t = a[r][c];
                a[r][c] = b[c][r];
                b[c][r] = t;
            }
}

void swap_big(unsigned char r, unsigned char c)
{
    int t = big[r][c];
    big[r][c] = big[c][r];
    big[c][r] = t;
}

void set_pt(unsigned char i, unsigned char j)
{
    pts[i].x = pts[j].x ^ 0x5555;
    pts[i].y = pts[j].y;
    pts[j].x = ~pts[j].x;
}

void main(void)
{
    unsigned char r, c, ok;
    int t;
    swap_l(l);
    r0 = l[0][1] == (long)0x80000000UL && l[1][0] == -1 && l[0][2] == 0x7f && l[2][0] == 0x7fffffffL &&
         l[1][2] == 0x10000L && l[2][1] == 0x80 && l[0][0] == 0 && l[1][1] == 0xff && l[2][2] == -256;
    swap_s();
    r1 = s[0][1] == -128 && s[1][0] == -1 && s[0][2] == 0x7f && s[2][0] == 127 && s[1][2] == -0x7f &&
         s[2][1] == -2 && s[0][0] == 0 && s[1][1] == 1 && s[2][2] == 3;
    swap_two(m, n);
    /* m[r][c] holds n[c][r] as it was, and n[c][r] m[r][c] */
    ok = 1;
    for (r = 0; r < 3; r++)
        for (c = 0; c < 3; c++)
            if (r != c && m[r][c] != (int)(c * 3 + r + 1))
                ok = 0;
    r2 = ok && m[0][0] == 0 && m[1][1] == 0xff && m[2][2] == -256 && n[1][1] == 5 && n[1][0] == -1 &&
         n[0][1] == (int)0x8000 && n[2][0] == 0x7fff && n[0][2] == 0x7f && n[2][1] == 0x80 && n[1][2] == 0x100;
    for (r = 0; r < 10; r++)
        for (c = 0; c < 20; c++)
            big[r][c] = (int)(r * 20 + c) - 0x80;
    swap_big(2, 9);
    swap_big(0, 7);
    swap_big(3, 3);
    r3 = big[2][9] == 9 * 20 + 2 - 0x80 && big[9][2] == 2 * 20 + 9 - 0x80 && big[0][7] == 7 * 20 - 0x80 &&
         big[7][0] == 7 - 0x80 && big[3][3] == 63 - 0x80 && big[9][19] == 199 - 0x80;
    set_pt(3, 1);
    set_pt(0, 2);
    set_pt(2, 2);
    r4 = pts[3].x == 0x2aaa && pts[3].y == 0x80 && pts[1].x == (int)0x8000 && pts[1].y == 0x80 &&
         pts[0].x == (int)0xd555 && pts[0].y == 0x7f && pts[2].x == (int)0xd555 && pts[2].y == 0x7f;
    t = vm[0][1];
    r = 1;
    c = 0;
    vm[0][r] = vm[r][c];
    vm[r][c] = t;
    r5 = vm[0][1] == (int)0x8000 && vm[1][0] == 0x1234 && vm[0][0] == -1 && vm[1][1] == 0x7fff;
}
