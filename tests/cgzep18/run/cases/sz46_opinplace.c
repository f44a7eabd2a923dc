/* expect s_d=0x4d8 s_f=0x7fa s_l=0x1946 s_b=0xb110 s_m=0x245f last_d=2561 last_l=-25443 last_f=0xfa */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Temporaries built up and then combined with W into a variable: the digit
   step of a number parser, a sum folded back into a byte, the difference
   of two table words widened for a product, a byte mix, and sums stored
   into a banked and a volatile int (left as they were). Digits, bytes and
   ints at 0, -1, 0x7f/0x80, 0xff and 0x7fff/0x8000, with carries. */
const char digits[8] = {'0', '9', '5', 0, -1, 127, -128, '1'};
const int tw[6] = {0, -1, 0x7FFF, -0x8000, 0x00FF, 0x0100};
const unsigned char tb[6] = {0, 1, 0x7F, 0x80, 0xFF, 0x5A};
int big[70]; /* too big for the access bank: big[66] is banked */
volatile int vol;
unsigned int s_d, s_f, s_l, s_b, s_m;
int last_d;
long last_l;
unsigned int last_f;

static unsigned int rot(unsigned int v) { return (v << 1) | (v >> 15); }
int step(const char *s, int v) { return v * 10 + (*s - '0'); }
unsigned int fold(const unsigned char *p, unsigned char n, unsigned int a)
{
    while (n--) {
        a = (a & 0xFF) + *p++;
        a = (a & 0xFF) + (a >> 8);
    }
    return a;
}
long span(unsigned char hi, unsigned char lo, int k) { return (long)(tw[hi] - tw[lo]) * k; }
unsigned char mix(unsigned char a, unsigned char b) { return (unsigned char)((a ^ b) + (a & b)) - 3; }

void main(void)
{
    unsigned char i, k;
    for (i = 0; i < 8; i++) {
        for (k = 0; k < 6; k++) {
            last_d = step(&digits[i], tw[k]);
            s_d = rot(s_d) ^ (unsigned int)last_d;
            big[66] = tw[k] + tb[i % 6] - 48;
            vol = tw[k] - tb[k] + 7;
            s_b = rot(rot(s_b) ^ (unsigned int)big[66]) ^ (unsigned int)vol;
            s_m = rot(s_m) ^ mix(tb[i % 6], tb[k]);
        }
        last_f = fold(tb, (unsigned char)(i % 6 + 1), 0xFFu * i);
        s_f = rot(s_f) ^ last_f;
        for (k = 0; k < 6; k++) {
            last_l = span(k, (unsigned char)(i % 6), (int)tb[i % 6] - 100);
            s_l = rot(s_l) ^ (unsigned int)last_l ^ (unsigned int)(last_l >> 16);
        }
    }
}
