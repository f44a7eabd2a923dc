/* expect r_near=-279822 r_far=-279822 r_vol=-279822 r_int=-18093 r_char=-907 r_mid=-147 r_bits=6516 r_split=13682 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A chain of signed compares of one variable, as a clamp writes it: the
   second compare tests the sign that the first one branched on. Longs in
   and out of the access bank, volatile longs, ints and chars, a sign test
   nested in another, and one bit of a byte tested again and again, each
   over edge values. */
struct acc {
    long v;
    int w;
};

struct spread {
    unsigned char pad[200];
    long v;
};

struct acc near_acc;
struct spread far_acc;
volatile long vol;

volatile long r_near, r_far, r_vol, r_int, r_char, r_mid, r_bits, r_split;

static const long lv[] = {0, -1, 1, 127, 128, 255, 256, 0x7fff, 0x8000, -32768L, -32769L, 10000, 10001,
                          -10000, -10001, -20001, 65535, 65536, -65536, -65537, 0x7fffffffL, -0x7fffffffL - 1,
                          0x12345678L, -0x12345678L, 19999, -19999};

long clamp_near(long d)
{
    near_acc.v += d;
    if (near_acc.v > 10000)
        near_acc.v = 10000;
    else if (near_acc.v < -10000)
        near_acc.v = -10000;
    return near_acc.v;
}

long clamp_far(long d)
{
    far_acc.v += d;
    if (far_acc.v > 10000)
        far_acc.v = 10000;
    else if (far_acc.v < -10000)
        far_acc.v = -10000;
    return far_acc.v;
}

long clamp_vol(long d)
{
    vol += d;
    if (vol > 10000)
        vol = 10000;
    else if (vol < -10000)
        vol = -10000;
    return vol;
}

int clamp_int(int x)
{
    if (x > 1023)
        return 1023;
    if (x < -1023)
        return -1023;
    return x;
}

signed char clamp_char(signed char x)
{
    if (x > 100)
        x = 100;
    else if (x < -100)
        x = -100;
    return x;
}

int mid(long x)
{
    if (x >= 0) {
        if (x > 0x10000L)
            return 3;
        return 2;
    }
    if (x < -5)
        return -3;
    return -2;
}

/* Under a known sign a compare's own sign test is decided: never taken
   here (x > 100000 for a negative x), always taken in posneg's second
   compare's way. */
int neg_split(long x)
{
    if (x < 0) {
        if (x > 100000L)
            return 5;
        if (x > -100000L)
            return 6;
        return 8;
    }
    return 7;
}

int posneg(long x)
{
    if (x >= 0)
        return 1;
    if (x >= -7)
        return 2;
    return 3;
}

unsigned char bits(unsigned char f)
{
    unsigned char r = 0;
    if (f & 0x10)
        r |= 1;
    if (f & 0x10)
        r |= 2;
    if (!(f & 0x10))
        r |= 4;
    if (f & 0x80)
        r |= 8;
    if ((signed char)f < 0)
        r |= 16;
    else if ((signed char)f > 0x40)
        r |= 32;
    return r;
}

void main(void)
{
    unsigned char i;
    long k;
    for (i = 0; i < 26; i++) {
        k = i + 1;
        r_near += k * clamp_near(lv[i]);
        r_far += k * clamp_far(lv[i]);
        r_vol += k * clamp_vol(lv[i]);
        r_int += k * clamp_int((int)lv[i]);
        r_char += k * clamp_char((signed char)lv[i]);
        r_mid += k * mid(lv[i]);
        r_bits += k * bits((unsigned char)lv[i]);
        r_split += k * (neg_split(lv[i]) + 16 * posneg(lv[i]));
    }
}
