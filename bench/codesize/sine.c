/* Table lookup: a quarter-wave sine table with interpolation over a full turn. */
static const signed char quarter[17] = { 0, 12, 25, 37, 49, 60, 71, 81, 90, 98, 106, 112, 117, 122, 125, 126, 127 };
signed char wave[64];

signed char sine(unsigned char angle) /* 256 steps a turn */
{
    unsigned char q = angle >> 6, i = angle & 63, idx, frac;
    int a, b, v;
    if (q & 1)
        i = (unsigned char)(64 - i);
    idx = i >> 2;
    frac = i & 3;
    a = quarter[idx];
    b = idx < 16 ? quarter[idx + 1] : a;
    v = a + (((b - a) * frac) >> 2);
    return (signed char)((q & 2) ? -v : v);
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 64; i++)
        wave[i] = sine((unsigned char)(i * 4));
    for (;;)
        ;
}
