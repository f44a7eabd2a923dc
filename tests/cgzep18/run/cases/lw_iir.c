/* expect smooth=249 edge=3 s60=194 e50=240 e51=225 */
/* An exponential moving average and a first-order high-pass in Q8: an int
   sum widened and multiplied, and the long product shifted and narrowed. */
static int average; /* statics keep their place in the debug file */
static int prev_in, prev_out;
volatile int smooth, edge, s60, e50, e51;

int ema(int x)
{
    average += (x - average) >> 3;
    return average;
}

int highpass(int x)
{
    long y = (long)(prev_out + x - prev_in) * 240;
    prev_in = x;
    prev_out = (int)(y >> 8);
    return prev_out;
}

void main(void)
{
    int i, x;
    for (i = 0; i < 100; i++) {
        if (i < 50)
            x = 0;
        else
            x = 256;
        smooth = ema(x);
        edge = highpass(x);
        if (i == 60)
            s60 = smooth;
        if (i == 50)
            e50 = edge;
        if (i == 51)
            e51 = edge;
    }
}
