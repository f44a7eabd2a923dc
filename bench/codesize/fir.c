/* A fixed-point FIR low-pass filter in Q15 over a sample stream. */
#define TAPS 8
static const int coeff[TAPS] = { 1024, 2048, 4096, 8192, 8192, 4096, 2048, 1024 };
static int history[TAPS];
static unsigned char pos;
int output;

int fir(int x)
{
    long acc = 0;
    unsigned char i, k;
    history[pos] = x;
    k = pos;
    /* k runs from the newest sample back to the oldest, wrapping from 0 to 7, so coeff[0] weighs
       the sample just stored. */
    for (i = 0; i < TAPS; i++) {
        acc += (long)coeff[i] * history[k];
        k = k ? k - 1 : TAPS - 1;
    }
    pos = (unsigned char)((pos + 1) % TAPS);
    /* The coefficients add up to 30720, so a steady input of 1000 settles at 30720000 >> 15 = 937. */
    return (int)(acc >> 15);
}

void main(void)
{
    int n;
    for (n = 0; n < 64; n++)
        output = fir((n & 8) ? 1000 : -1000);
    for (;;)
        ;
}
