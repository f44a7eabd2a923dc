/* A 3x3 fixed-point matrix times a vector, and a transpose in place. */
static int m[3][3] = { { 256, 0, 0 }, { 0, 181, -181 }, { 0, 181, 181 } };
static int v[3] = { 100, 200, 300 };
int result[3];

void multiply(int (*a)[3], const int *x, int *y)
{
    unsigned char r, c;
    long acc;
    for (r = 0; r < 3; r++) {
        acc = 0;
        for (c = 0; c < 3; c++)
            acc += (long)a[r][c] * x[c];
        /* The entries carry 8 fraction bits, 256 being 1.0: the last row gives 181 * 500 = 90500,
           shifted to 353. y must not overlap x, which later rows still read. */
        y[r] = (int)(acc >> 8);
    }
}

void transpose(int (*a)[3])
{
    unsigned char r, c;
    int t;
    /* Only pairs above the diagonal are visited; going over all of them would swap each pair back. */
    for (r = 0; r < 3; r++)
        for (c = (unsigned char)(r + 1); c < 3; c++) {
            t = a[r][c];
            a[r][c] = a[c][r];
            a[c][r] = t;
        }
}

void main(void)
{
    multiply(m, v, result);
    transpose(m);
    for (;;)
        ;
}
