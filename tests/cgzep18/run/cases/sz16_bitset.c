/* expect r_q_set=0x81818181 r_q_clr=0x7e7e7e7e r_w_set=0x8181 r_w_clr=0x7e7e
   r_s_m=0x80010180 r_s_w=0xfe7f r_big_q=0x1010000 r_loc=0x80000081 r_vq=0x1000002
   r_walk=0xffffffff r_back=0x0 r_wi=0x4001
   r_bb=0x80000001 */
/* x |= 1 << n and x &= ~(1 << n) with n known only at run time, for
   words and longs: each byte's end bits, members, an object in another
   bank, a local, counts of every type; a volatile one keeps its form. */
unsigned char cnt[8] = {0, 7, 8, 15, 16, 23, 24, 31};
unsigned long q_set, q_clr = 0xFFFFFFFFUL;
unsigned int w_set, w_clr = 0xFFFF;
struct pair { unsigned char tag; unsigned long m; unsigned int w; } s = {0x55, 0, 0xFFFF};
unsigned char pad[300];
unsigned long big_q;
unsigned long bb[20];
volatile unsigned long r_bb;
volatile unsigned long vq;
unsigned long loc, walk, back;
unsigned int wi;

volatile unsigned long r_q_set, r_q_clr, r_s_m, r_big_q, r_loc, r_vq, r_walk, r_back;
volatile unsigned int r_w_set, r_w_clr, r_s_w, r_wi;

void set_long(unsigned char n) { q_set |= 1UL << n; }
void clr_long(signed char n) { q_clr &= ~(1UL << n); }
void set_word(unsigned char n) { w_set |= 1U << n; }
void clr_word(int n) { w_clr &= ~(1U << n); }

unsigned long local_bits(unsigned char a, unsigned char b)
{
    unsigned long v = 1;
    v |= 1UL << a;
    v |= 1UL << b;
    return v;
}

void main(void)
{
    unsigned char i;
    signed char k;
    for (i = 0; i < 8; i++) {
        if (cnt[i] & 1 || cnt[i] == 0 || cnt[i] == 8 || cnt[i] == 16 || cnt[i] == 24) {
            set_long(cnt[i]);
            clr_long((signed char)cnt[i]);
            if (cnt[i] < 16) {
                set_word(cnt[i]);
                clr_word(cnt[i]);
            }
        }
    }
    s.m |= 1UL << cnt[1];
    s.m |= 1UL << cnt[2];
    s.m |= 1UL << cnt[7];
    s.m |= 1UL << (unsigned char)(cnt[0] + 16);
    s.w &= ~(1U << cnt[1]);
    s.w &= ~(1U << cnt[2]);
    big_q |= 1UL << cnt[4];
    big_q |= 1UL << cnt[6];
    pad[1] = 1;
    bb[19] |= 1UL << cnt[7];
    bb[19] |= 1UL << cnt[0];
    bb[0] = 1;
    loc = local_bits(cnt[1], cnt[7]);
    vq = 2;
    vq |= 1UL << cnt[6];
    for (k = 31; k >= 0; k--)
        walk |= 1UL << k;
    back = walk;
    for (k = 0; k < 32; k++)
        back &= ~(1UL << k);
    wi |= 1U << cnt[0];
    wi |= 1U << (cnt[1] + cnt[1]);
    r_q_set = q_set;
    r_q_clr = q_clr;
    r_w_set = w_set;
    r_w_clr = w_clr;
    r_s_m = s.m;
    r_s_w = s.w;
    r_big_q = big_q;
    r_loc = loc;
    r_vq = vq;
    r_walk = walk;
    r_back = back;
    r_wi = wi;
    r_bb = bb[19];
}
