/* expect r0=30709760 */
const int coeff[4] = { 1024, -2048, 4096, 8192 };
int history[4] = { 3, -5, 7, 30000 };
volatile long r0, r1;
void main(void)
{
    long acc = 0;
    unsigned char i, k = 3;
    for (i = 0; i < 4; i++) {
        acc += (long)coeff[i] * history[k];
        k--;
    }
    r0 = acc;
}
