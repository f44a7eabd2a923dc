/* expect smooth=249 edge=3 */
/* (the debug writer warns 1303 on static objects) */
/* The codesize benchmark's filters run to their end: a computed int narrowed
   into a smaller variable stores the temporary's low bytes. */
/* An exponential moving average and a first-order high-pass in Q8. */
static int average;
static int prev_in, prev_out;
volatile int smooth, edge;

int ema(int x)
{
    /* alpha = 1/8 */
    average += (x - average) >> 3;
    return average;
}

int highpass(int x)
{
    /* y = 0.9375 * (y + x - x') */
    long y = (long)(prev_out + x - prev_in) * 240;
    prev_in = x;
    prev_out = (int)(y >> 8);
    return prev_out;
}

void main(void)
{
    int i, x;
    for (i = 0; i < 100; i++) {
        x = i < 50 ? 0 : 256;
        smooth = ema(x);
        edge = highpass(x);
    }
}
