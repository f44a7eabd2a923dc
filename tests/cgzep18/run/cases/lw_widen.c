/* expect w0=99 w1=121 w2=-2000 l0=37035000 l1=6000000 ul0=0xc8000000 l2=1536000 l3=-149131 w3=-292 c0=39 w4=15000 */
/* Widened table reads and products, long shifts narrowed, and table
   elements at shifted and masked indexes. */
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int tab[4] = { 1000, -2000, 3000, -4000 };
volatile unsigned long triple = 0x9C9C9C;
volatile long sl = -0x123456;
volatile unsigned char u = 200, k = 2, j = 1;
volatile int w0, w1, w2, w3, w4;
volatile long l0, l1, l2, l3;
volatile unsigned long ul0;
volatile char c0;
int ia[3] = { 30000, -30000, 12345 };
long la[2];
void main(void)
{
    w0 = alphabet[triple & 63];
    w1 = alphabet[(triple >> 6) & 63];
    w2 = tab[(unsigned char)(triple >> 4) & 3];
    l0 = (long)tab[k] * ia[k];
    l1 = (long)u * (long)ia[0];
    ul0 = (unsigned long)u << 24;
    l2 = (long)tab[k] << 9;
    la[j] = sl >> 3;
    l3 = la[1];
    w3 = (int)(sl >> 12);
    c0 = (char)(triple >> 10);
    w4 = (int)((unsigned long)u * 300 >> 2);
}
