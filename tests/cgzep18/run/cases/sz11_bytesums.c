/* expect s_sum=9746 s_neg=19 s_zero=3 d_sum=11429 d_neg=46 d_zero=3 */
/* Byte sums and differences of a computed value and a variable or a
   constant, kept to eight bits: every carry and borrow out of the byte,
   the results tested for zero and sign right after. */
volatile unsigned int s_sum, s_neg, s_zero, d_sum, d_neg, d_zero;
unsigned char xs[8] = {0, 1, 31, 32, 33, 127, 128, 255};

static unsigned char sum(unsigned char i, unsigned char b) { return (unsigned char)(i * 8 + b); }
static unsigned char sumk(unsigned char i) { return (unsigned char)(i * 3 + 200); }
static unsigned char ksum(unsigned char i) { return (unsigned char)(77 + i * 5); }
static unsigned char diff(unsigned char i, unsigned char b) { return (unsigned char)(i * 8 - b); }
static unsigned char diffk(unsigned char i) { return (unsigned char)(i * 3 - 200); }

void main(void)
{
    unsigned char i, j, r;
    for (i = 0; i < 8; i++)
        for (j = 0; j < 8; j++) {
            r = sum(xs[i], xs[j]);
            s_sum += r;
            if ((signed char)sum(xs[i], xs[j]) < 0)
                s_neg++;
            if (sum(xs[i], xs[j]) == 0)
                s_zero++;
            r = diff(xs[i], xs[j]);
            d_sum += r;
            if ((signed char)diff(xs[i], xs[j]) < 0)
                d_neg++;
            if (diff(xs[i], xs[j]) == 0)
                d_zero++;
        }
    for (i = 0; i < 8; i++) {
        s_sum += (unsigned int)sumk(xs[i]) * 3u + ksum(xs[i]);
        d_sum += diffk(xs[i]);
    }
}
