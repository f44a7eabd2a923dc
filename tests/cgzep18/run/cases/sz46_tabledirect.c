/* expect s_a=0xbcba s_b=0x8e6c s_c=0x4cb4 s_d=0xf723 s_e=0x3212 last_a=-208 last_u=0xffc8 last_e=-465 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A direct int plus a byte read through the table pointer, in both orders
   and both signednesses: stored to a banked or volatile int, returned, and
   as the inner sum of a digit step and of a call's value less one. The
   bytes are 0, 1, -1, 0x7f, 0x80 and 0xff; the ints carry across bytes
   and wrap at 0x7fff/0x8000. */
const signed char ts[6] = {0, 1, -1, 127, -128, 48};
const unsigned char tu[6] = {0, 1, 255, 127, 128, 200};
const char tc[6] = {'0', '9', 0, -1, 127, -128};
const int wv[7] = {0, -1, 0x7FFF, -0x8000, 0x00FF, 0x0100, -0x0100};
int bw[70]; /* too big for the access bank: bw[66] is banked */
volatile int vw;
unsigned int s_a, s_b, s_c, s_d, s_e;
int last_a, last_e;
unsigned int last_u;

static unsigned int rot(unsigned int v) { return (v << 1) | (v >> 15); }
int twice(int v) { return v + v; }
int f_s(const signed char *p, int w) { return w + *p; }
int f_sr(const signed char *p, int w) { return *p + w; }
unsigned int f_u(const unsigned char *p, unsigned int w) { return w + *p; }
unsigned int f_ur(const unsigned char *p, unsigned int w) { return *p + w; }
int f_digit(const char *p, int v) { return v * 10 + (*p - '0'); }
int f_call(const signed char *p, int v) { return twice(v) + *p - 1; }

void main(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        for (k = 0; k < 7; k++) {
            bw[66] = wv[k];
            last_a = bw[66] + ts[i];
            s_a = rot(s_a) ^ (unsigned int)last_a;
            vw = ts[i] + bw[66];
            s_b = rot(s_b) ^ (unsigned int)vw;
            s_b = rot(rot(s_b) ^ (unsigned int)f_s(&ts[i], wv[k])) ^ (unsigned int)f_sr(&ts[i], wv[k] ^ 0x5A5A);
            last_u = f_u(&tu[i], (unsigned int)wv[k]);
            s_c = rot(rot(s_c) ^ last_u) ^ f_ur(&tu[i], (unsigned int)wv[k] + 0x80u);
            s_d = rot(s_d) ^ (unsigned int)f_digit(&tc[i], wv[k]);
            last_e = f_call(&ts[i], wv[k]);
            s_e = rot(s_e) ^ (unsigned int)last_e;
        }
    }
}
