/* expect r_hex=-4826 r_mid=-31912 r_long_lo=8088 r_long_hi=8498 r_byte=9210 r_ptr=16852 r_far=18294 r_vol=-23926 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Arms of if/else chains that differ only by a constant, in the middle of
   the shared code and at its end, with carries across bytes: bytes, ints,
   longs, through a pointer, a variable out of the access bank and a
   volatile operand. */
typedef int i16;
typedef long i32;
i16 far_arr[70];
#define far_v far_arr[69]
volatile i16 vol_k;
i16 r_hex, r_mid, r_long_lo, r_long_hi, r_byte, r_ptr, r_far, r_vol;

/* the atoi shape: the arms differ by the constant at the end */
i16 hexval(const char *s)
{
    i16 v = 0;
    for (;; s++) {
        if (*s >= '0' && *s <= '9')
            v = v * 16 + (*s - '0');
        else if (*s >= 'A' && *s <= 'F')
            v = v * 16 + (*s - 'A' + 10);
        else if (*s >= 'a' && *s <= 'f')
            v = v * 16 + (*s - 'a' + 10);
        else
            break;
    }
    return v;
}

/* the constant in the middle, the shared code after it carries */
i16 mid(i16 x, unsigned char sel)
{
    i16 r;
    if (sel == 0)
        r = (x + 0x7f) * 3 + x;
    else if (sel == 1)
        r = (x + 0x80) * 3 + x;
    else if (sel == 2)
        r = (x + -1) * 3 + x;
    else
        r = (x + 0x7fff) * 3 + x;
    return r;
}

i32 wide(i32 x, unsigned char sel)
{
    if (sel & 1)
        x = (x << 1) + 0x00ff00ffL;
    else
        x = (x << 1) + 0x7fffffffL;
    return x ^ 0x1234;
}

unsigned char byte_arm(unsigned char b, unsigned char sel)
{
    if (sel)
        b = (unsigned char)((b ^ 0x55) + 0x80);
    else
        b = (unsigned char)((b ^ 0x55) + 0xff);
    return b;
}

void ptr_arm(i16 *p, unsigned char sel)
{
    if (sel)
        *p = *p * 5 + 0x100;
    else
        *p = *p * 5 - 0x100;
}

void far_arm(unsigned char sel)
{
    if (sel)
        far_v = far_v * 7 + 0x7f;
    else
        far_v = far_v * 7 + 0x81;
}

i16 vol_arm(unsigned char sel)
{
    i16 r;
    if (sel)
        r = vol_k * 3 + 1;
    else
        r = vol_k * 3 + 2;
    return r;
}

void main(void)
{
    static const char *const words[] = { "1F", "7fff", "8000", "FFFF", "0", "aB9", "C0de" };
    static const i16 xs[] = { 0, -1, 0x7f, 0x80, 0xff, 0x7fff, (i16)0x8000, 0x1ff };
    static const i32 ls[] = { 0, -1, 0x7fffffffL, (i32)0x80000000UL, 0x00ff00ffL, 0x12345678L };
    static const unsigned char bs[] = { 0, 0x7f, 0x80, 0xff, 0x55, 0xaa };
    i16 t;
    unsigned char i, s;
    for (i = 0; i < sizeof words / sizeof words[0]; i++)
        r_hex = r_hex * 31 + hexval(words[i]);
    for (i = 0; i < sizeof xs / sizeof xs[0]; i++)
        for (s = 0; s < 4; s++)
            r_mid = r_mid * 7 + mid(xs[i], s);
    for (i = 0; i < sizeof ls / sizeof ls[0]; i++)
        for (s = 0; s < 2; s++) {
            i32 w = wide(ls[i], s);
            r_long_lo = r_long_lo * 5 + (i16)w;
            r_long_hi = r_long_hi * 5 + (i16)(w >> 16);
        }
    for (i = 0; i < sizeof bs; i++)
        for (s = 0; s < 2; s++)
            r_byte = r_byte * 3 + byte_arm(bs[i], s);
    for (i = 0; i < sizeof xs / sizeof xs[0]; i++)
        for (s = 0; s < 2; s++) {
            t = xs[i];
            ptr_arm(&t, s);
            r_ptr = r_ptr * 11 + t;
            far_v = xs[i];
            far_arm(s);
            r_far = r_far * 13 + far_v;
            vol_k = xs[i];
            r_vol = r_vol * 17 + vol_arm(s);
        }
}
