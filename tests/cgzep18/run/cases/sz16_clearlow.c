/* expect w0=0x0 w1=0x0 w2=0xfffe w3=0x0 w4=0x0 w5=0x7e00 l0=0x0 l1=0x0
   l2=0xfffffffe l3=0x0 l4=0x0 l5=0xfe0000 si=-512 nw=26 nl=44 */
/* x &= x - 1 clears the lowest set bit: the borrow out of each zero byte
   reaches the next, for words and longs, signed and unsigned. */
const unsigned int wv[6] = {0x0100, 0x8000, 0xFFFF, 0x0001, 0x0000, 0x7F00};
const unsigned long lv[6] = {0x00010000, 0x80000000, 0xFFFFFFFF, 0x01000000, 0x00000100, 0x00FF0000};
volatile unsigned int w0, w1, w2, w3, w4, w5;
volatile unsigned long l0, l1, l2, l3, l4, l5;
volatile int si;
volatile unsigned char nw, nl;

unsigned int clear_w(unsigned int v) { v &= v - 1; return v; }
unsigned long clear_l(unsigned long v) { v &= v - 1; return v; }

unsigned char ones_w(unsigned int v)
{
    unsigned char n = 0;
    while (v) {
        v &= v - 1;
        n++;
    }
    return n;
}

unsigned char ones_l(unsigned long v)
{
    unsigned char n = 0;
    while (v) {
        v &= v - 1;
        n++;
    }
    return n;
}

void main(void)
{
    unsigned char i, a = 0, b = 0;
    int s = -256;
    w0 = clear_w(wv[0]); w1 = clear_w(wv[1]); w2 = clear_w(wv[2]);
    w3 = clear_w(wv[3]); w4 = clear_w(wv[4]); w5 = clear_w(wv[5]);
    l0 = clear_l(lv[0]); l1 = clear_l(lv[1]); l2 = clear_l(lv[2]);
    l3 = clear_l(lv[3]); l4 = clear_l(lv[4]); l5 = clear_l(lv[5]);
    s &= s - 1;
    si = s;
    for (i = 0; i < 6; i++) {
        a = (unsigned char)(a + ones_w(wv[i]));
        b = (unsigned char)(b + ones_l(lv[i]));
    }
    nw = a;
    nl = b;
}
