/* expect y1=0x23 y2=-2 b1=0x34 w2=0x7856 */
/* Computed values narrowed and stored through computed addresses: a
   long shifted into an int element through a pointer, a sum's low byte
   into a byte element. */
int ys[3];
unsigned char bs[3];
unsigned int ws[3];
volatile long acc = 0x1234L;
volatile long neg = -0x1FFL;
volatile unsigned long wide = 0x12785634UL;
volatile unsigned int big = 0x1230;
volatile int y1, y2, w2;
volatile unsigned char b1;

void scale(int *y, unsigned char r)
{
    y[r] = (int)(acc >> 4) & 0xFF;
    y[r + 1] = (int)(neg >> 8);
}

void low(unsigned char *b, unsigned char i)
{
    b[i] = (unsigned char)((big >> 4) + 0x11);
}

void main(void)
{
    scale(ys, 1);
    low(bs, 1);
    ws[2] = (unsigned int)(wide >> 8);
    y1 = ys[1];
    y2 = ys[2];
    b1 = bs[1];
    w2 = ws[2];
}
