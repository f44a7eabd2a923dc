/* expect r0=0x0321 r1=0xFF9C r2=0x0B r3=0x77 r4=0x2B r5=0x1E r6=0x0A */
/* Rows of 2-D arrays through a 1-byte pointer (a[r][c] of ints and of
   bytes), their transposition in place, and the address of an element at
   a computed index kept as a pointer and used after. */
int m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 0x0321}};
unsigned char g[4][5];
unsigned char line[12];
volatile unsigned char r2, r3, r4, r5, r6;
volatile int r0, r1;

static void transpose(int (*a)[3])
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

static void fill(unsigned char (*b)[5], unsigned char rows)
{
    unsigned char r, c;
    for (r = 0; r < rows; r++)
        for (c = 0; c < 5; c++)
            b[r][c] = (unsigned char)(r * 10 + c);
}

static unsigned char *slot(unsigned char i, unsigned char k)
{
    return &line[(unsigned char)(i * k)];
}

void main(void)
{
    unsigned char *p;
    transpose(m);
    r0 = m[2][2];
    m[1][0] = -100;
    transpose(m);
    r1 = m[0][1];
    fill(g, 4);
    r2 = (unsigned char)(g[1][1] + g[0][0]);
    g[3][4] = 0x77;
    r3 = g[3][4];
    r4 = (unsigned char)(g[2][1] + g[2][2]);
    r5 = g[3][0];
    p = slot(3, 3);
    *p = 0x0A;
    p[1] = 0x1E;
    r6 = line[9];
    r5 = line[10];
}
