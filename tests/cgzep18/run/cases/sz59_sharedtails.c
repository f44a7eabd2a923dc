/* expect r_chain=26562 r_mid=-3456 r_end=-14728 r_byte=-12898 r_sbyte=26024 r_long_lo=19709 r_long_hi=-4814 r_addr=-11807 r_vol=25268 r_volk=-31208 r_nest=-10868 r_sw=19032 r_same=6493 r_goto=-1136 r_pre=-1028 r_call=-4804 r_far=13176 r_ret=31428 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Arms that reach one join and end in the same statements, or in
   statements that differ in one constant: else-if chains, a constant in
   the middle and at the end, bytes of both signednesses, longs, offsets
   into an array, volatile operands, nested ifs, switch arms, a label
   inside an arm's tail, a tail reading what the arm set before it, call
   arguments, a variable out of the access bank and returns. */
short far_pad[80];
#define far_w far_pad[79]
volatile short vol_k;
short r_chain, r_mid, r_end, r_byte, r_sbyte, r_long_lo, r_long_hi, r_addr, r_vol, r_volk, r_nest, r_sw, r_same,
    r_goto, r_pre, r_call, r_far, r_ret;
short tab[8] = { 3, -1, 0x7f, 0x80, 0xff, 0x7fff, (short)0x8000, 0x1234 };

short chain(short x, unsigned char sel)
{
    short r;
    if (sel == 0)
        r = x * 5 + (x ^ 0x3c) + 0x7f;
    else if (sel == 1)
        r = x * 5 + (x ^ 0x3c) + 0x80;
    else if (sel == 2)
        r = x * 5 + (x ^ 0x3c) + -1;
    else if (sel == 3)
        r = x * 5 + (x ^ 0x3c) + 0x7fff;
    else
        r = x * 5 + (x ^ 0x3c) + (short)0x8000;
    return r;
}

/* the constant under further work that carries across the bytes */
short mid(short x, unsigned char sel)
{
    short r;
    if (sel & 1)
        r = ((x + 0xff) ^ 0x5a5a) * 3 + x;
    else
        r = ((x + 0x101) ^ 0x5a5a) * 3 + x;
    return r;
}

/* the constant last, a mask */
short end(short x, unsigned char sel)
{
    if (sel)
        x = (x * 7 + (x >> 3)) & 0x0ff0;
    else
        x = (x * 7 + (x >> 3)) & 0x7f0f;
    return x;
}

unsigned char ubyte(unsigned char b, unsigned char sel)
{
    if (sel == 0)
        b = (unsigned char)((b ^ 0xa5) * 3 + 0xff);
    else if (sel == 1)
        b = (unsigned char)((b ^ 0xa5) * 3 + 0x80);
    else
        b = (unsigned char)((b ^ 0xa5) * 3 + 0);
    return b;
}

signed char sbyte(signed char b, unsigned char sel)
{
    if (sel)
        b = (signed char)((b * 3 ^ 0x11) - 0x80);
    else
        b = (signed char)((b * 3 ^ 0x11) - 0x7f);
    return b;
}

long wide(long x, unsigned char sel)
{
    if (sel == 0)
        x = (x * 3 + (x >> 5)) + 0x00ff00ffL;
    else if (sel == 1)
        x = (x * 3 + (x >> 5)) + 0x7fffffffL;
    else
        x = (x * 3 + (x >> 5)) + (long)0x80000000UL;
    return x;
}

/* offsets into an array: the constants count addresses */
short addr(unsigned char i, unsigned char sel)
{
    short r;
    const short *p = &tab[i];
    if (sel)
        r = *(p + 1) * 3 + tab[i] * 5 + 1;
    else
        r = *(p + 2) * 3 + tab[i] * 5 + 1;
    return r;
}

/* volatile reads and a volatile store in the tail, in their order */
short vol(short x, unsigned char sel)
{
    short r;
    if (sel) {
        vol_k = x;
        r = vol_k * 3 + (vol_k ^ x) + 11;
        vol_k = r + x * 2;
    } else {
        vol_k = x + 1;
        r = vol_k * 3 + (vol_k ^ x) + 12;
        vol_k = r + x * 2;
    }
    return r + vol_k;
}

short nest(short x, unsigned char a, unsigned char b)
{
    short r;
    if (a) {
        if (b)
            r = x * 9 + (x >> 2) + 100;
        else
            r = x * 9 + (x >> 2) + 200;
        r ^= x * 3 + 0x70;
    } else {
        if (b)
            r = x * 9 + (x >> 2) + 300;
        else
            r = x * 9 + (x >> 2) - 400;
        r ^= x * 3 + 0x71;
    }
    return r;
}

short sw(short x, unsigned char sel)
{
    short r;
    switch (sel) {
    case 0:
        r = x * 11 + (x ^ 0x0f0f) + 1;
        break;
    case 1:
        r = x * 11 + (x ^ 0x0f0f) + 2;
        break;
    case 2:
        r = x * 11 + (x ^ 0x0f0f) + 0x7ffe;
        break;
    default:
        r = x * 11 + (x ^ 0x0f0f) + 4;
        break;
    }
    return r;
}

/* wholly equal tails after different work */
short same(short x, unsigned char sel)
{
    short a = 1, b = 2;
    if (sel) {
        a = x + 3;
        b = x * 13 + (x ^ 0x1357);
        a = a * b + (x >> 1);
    } else {
        b = x - 3;
        b = x * 13 + (x ^ 0x1357);
        a = a * b + (x >> 1);
    }
    return a + b;
}

/* a jump into one arm's tail enters after the arm's own start */
short jumpin(short x, unsigned char sel)
{
    short w = x, q = 0;
    unsigned char again = 1;
    if (sel) {
        q = 3;
    lab:
        w = w * 7 + (w ^ q) + 100;
    } else {
        q = 4;
        w = w * 7 + (w ^ q) + 200;
    }
    if (again) {
        again = 0;
        q = 9;
        goto lab;
    }
    return w + q;
}

/* the tail reads what each arm set before it */
short pre(short x, unsigned char sel)
{
    short y, r;
    if (sel) {
        y = x + 1;
        r = y * 3 + (x ^ y) + 0x40;
    } else {
        y = x - 1;
        r = y * 3 + (x ^ y) + 0x41;
    }
    return r;
}

short take(short a, short b)
{
    return a * 3 - b;
}

short call(short x, unsigned char sel)
{
    short r;
    if (sel)
        r = take(x * 5 + 7, x + 1);
    else
        r = take(x * 5 + 9, x + 1);
    return r + take(x, 2);
}

void far_arm(unsigned char sel)
{
    if (sel)
        far_w = far_w * 7 + (far_w ^ 0x2222) + 0x7f;
    else
        far_w = far_w * 7 + (far_w ^ 0x2222) + 0x81;
}

short ret(short x, unsigned char sel)
{
    if (sel == 1)
        return x * 5 + (x ^ 0x33) + 1;
    if (sel == 2)
        return x * 5 + (x ^ 0x33) + 2;
    return x * 5 + (x ^ 0x33) + 3;
}

void main(void)
{
    static const short xs[] = { 0, -1, 0x7f, 0x80, 0xff, 0x7fff, (short)0x8000, 0x1ff };
    static const long ls[] = { 0, -1, 0x7fffffffL, (long)0x80000000UL, 0x00ff00ffL, 0x12345678L };
    static const unsigned char bs[] = { 0, 0x7f, 0x80, 0xff, 0x55, 0x01 };
    unsigned char i, s;
    for (i = 0; i < sizeof xs / sizeof xs[0]; i++) {
        short x = xs[i];
        for (s = 0; s < 5; s++)
            r_chain = r_chain * 7 + chain(x, s);
        for (s = 0; s < 2; s++) {
            r_mid = r_mid * 3 + mid(x, s);
            r_end = r_end * 5 + end(x, s);
            r_vol = r_vol * 11 + vol(x, s);
            r_volk = r_volk * 13 + vol_k;
            r_same = r_same * 3 + same(x, s);
            r_goto = r_goto * 5 + jumpin(x, s);
            r_pre = r_pre * 7 + pre(x, s);
            r_call = r_call * 3 + call(x, s);
            r_nest = r_nest * 5 + nest(x, s, 0) + nest(x, s, 1);
            far_w = x;
            far_arm(s);
            r_far = r_far * 13 + far_w;
        }
        for (s = 0; s < 4; s++)
            r_sw = r_sw * 7 + sw(x, s);
        for (s = 0; s < 3; s++)
            r_ret = r_ret * 5 + ret(x, s);
    }
    for (i = 0; i < sizeof bs; i++)
        for (s = 0; s < 3; s++) {
            r_byte = r_byte * 3 + ubyte(bs[i], s);
            r_sbyte = r_sbyte * 5 + sbyte((signed char)bs[i], s);
        }
    for (i = 0; i < sizeof ls / sizeof ls[0]; i++)
        for (s = 0; s < 3; s++) {
            long w = wide(ls[i], s);
            r_long_lo = r_long_lo * 5 + (short)w;
            r_long_hi = r_long_hi * 5 + (short)(w >> 16);
        }
    for (i = 0; i < 6; i++)
        for (s = 0; s < 2; s++)
            r_addr = r_addr * 7 + addr(i, s);
}
