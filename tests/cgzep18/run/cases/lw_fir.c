/* expect output=937 o9=-750 o20=-500 */
/* A fixed-point FIR filter: products of a const table's words and a RAM
   table's words, widened to long, summed, shifted and narrowed. */
#define TAPS 8
const int coeff[TAPS] = { 1024, 2048, 4096, 8192, 8192, 4096, 2048, 1024 };
int history[TAPS];
unsigned char pos;
volatile int output, o9, o20;

int fir(int x)
{
    long acc = 0;
    unsigned char i, k;
    history[pos] = x;
    k = pos;
    for (i = 0; i < TAPS; i++) {
        acc += (long)coeff[i] * history[k];
        if (k)
            k = k - 1;
        else
            k = TAPS - 1;
    }
    pos = (unsigned char)((pos + 1) % TAPS);
    return (int)(acc >> 15);
}

void main(void)
{
    int n, x;
    for (n = 0; n < 32; n++) {
        x = -1000;
        if (n & 8)
            x = 1000;
        output = fir(x);
        if (n == 9)
            o9 = output;
        if (n == 20)
            o20 = output;
    }
}
