/* expect r0=12 r1=12 r2=16 r3=-7 r4=222 r5=12 r6=9 r7=9 r8=3 s0=0x21 s1=0x44 s2=6 s3=7 s4=0x65 */
/* Addresses of more shapes: negative and summed indexes, two-dimensional
   arrays, members of array elements and of elements through a pointer,
   an array member through a structure pointer, an int index, const
   structure members at variable indexes. */
struct pt {
    int x;
    unsigned char y;
};
struct pt pts[4] = { { 0, 0 }, { 0, 0 }, { -7, 0x44 }, { 0, 0 } };
unsigned char pad[250];
unsigned char grid[3][5] = { { 0 }, { 0 }, { 0, 0x21 } };
int wv[8] = { 10, 11, 12, 13, 14, 15, 16, 17 };
const struct pt cpts[3] = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
struct box {
    unsigned char n;
    int v[4];
};
struct box bx = { 1, { 0, 0, 222, 0 } };
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8;
volatile unsigned char s0, s1, s2, s3, s4;

void f(int *p, unsigned char i, unsigned char j, int k, struct pt *q, struct box *b)
{
    r0 = p[-(int)i];
    r1 = *(p + i - j);
    r2 = p[i + j];
    grid[i][j] = 7;
    s0 = grid[j][i];
    pts[i].x = 5;
    pts[i].y = 6;
    r3 = pts[j].x;
    q[i].x = 9;
    s1 = q[j].y;
    b->v[i] = 3;
    r4 = b->v[j];
    r5 = p[k];
    r6 = cpts[i].x + cpts[j].y;
}

void main(void)
{
    f(wv + 3, 1, 2, -1, pts, &bx);
    r7 = pts[1].x;
    s2 = pts[1].y;
    r8 = bx.v[1];
    s3 = grid[1][2];
    pad[0] = 1;
    if (grid[2][1] == 0x21 && pts[2].y > 0x40)
        s4 = grid[2][1] + pts[2].y;
}
