/* expect s_s=0x88ba s_sr=0x36d9 s_u=0x4f46 s_ur=0xfc17 s_t=0xf44 s_c=0x9468 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An int temporary plus a byte read through the table pointer, in both
   orders: signed bytes (their sign into the high byte) and unsigned ones,
   carries and borrows across the bytes, the temporary itself from a table
   read, and the digit step of a number parser. */
const signed char sc[6] = {0, 1, -1, 127, -128, 48};
const unsigned char uc[6] = {0, 1, 255, 127, 128, 200};
const int wt[6] = {0, 0x0FF, -1, 0x7F, -0x80, 0x123};
const int sa[5] = {0, 1, 0x0F, 0x10F, 0x7F0};
const unsigned int ua[6] = {0, 1, 0x0F, 0xFFF, 0x1234, 0xFFFF};
const signed char rs[6] = {48, -128, 127, -1, 1, 0};
const char digits[6] = {0, 1, -1, 127, -128, 48};
unsigned int s_s, s_sr, s_u, s_ur, s_t, s_c;

static unsigned int rot(unsigned int v) { return (v << 1) | (v >> 15); }
int f_s(const signed char *p, int a) { return (a << 4) + (*p - 48); }
int f_sr(const signed char *p, int a) { return (*p + 5) + (a << 4); }
unsigned int f_u(const unsigned char *p, unsigned int a) { return (a << 4) + (*p - 48u); }
unsigned int f_ur(const unsigned char *p, unsigned int a) { return (*p + 5u) + (a << 4); }
int f_t(const signed char *p, unsigned char i) { return (wt[i] << 4) + (*p + 1); }
int f_c(const char *p, int v) { return v * 10 + (*p - '0'); }

void main(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++) {
        for (k = 0; k < 5; k++) {
            s_s = rot(s_s) ^ (unsigned int)f_s(&sc[i], sa[k]);
            s_sr = rot(s_sr) ^ (unsigned int)f_sr(&sc[i], sa[k]);
            s_c = rot(s_c) ^ (unsigned int)f_c(&digits[i], sa[k]);
        }
        for (k = 0; k < 6; k++) {
            s_u = rot(s_u) ^ f_u(&uc[i], ua[k]);
            s_ur = rot(s_ur) ^ f_ur(&uc[i], ua[k]);
        }
        s_t = rot(s_t) ^ (unsigned int)f_t(&rs[i], i);
    }
}
