/* expect r1=1 r255=255 rn=40 rb=5 rc=12 rw=16 ra=7 ru=10 rs=0x81 rg=9 rq=19
   rv=200 rx=300 ry=9 rj=4 rk=9 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Loops for (v = 0; v < K; v++) whose body never reads v, counted down:
   one pass and 255, nested loops, a break and a continue, a word count in
   the body, word counters, and loops that must keep counting up: v read
   after the loop, v read in the body, v shared by two loops, a count past
   a byte, a jump back into the body after the loop or past its start. */
volatile unsigned char r1, r255, rn, rb, rc, ra, ru, rs, rg, rq;
volatile unsigned int rw, rx;
volatile unsigned char rv, ry, rj, rk;
volatile unsigned char once_more = 1;
unsigned char seed = 3;

unsigned char once(void)
{
    unsigned char v, n = 0;
    for (v = 0; v < 1; v++)
        n++;
    return n;
}

unsigned char most(void)
{
    unsigned char v, n = 0;
    for (v = 0; v < 255; v++)
        n++;
    return n;
}

unsigned char nested(void)
{
    unsigned char i, j, n = 0;
    for (i = 0; i < 5; i++)
        for (j = 0; j < 8; j++)
            n++;
    return n;
}

unsigned char broken(void)
{
    unsigned char v, n = 0;
    for (v = 0; v < 200; v++) {
        if (++n == 5)
            break;
    }
    return n;
}

unsigned char skipped(void)
{
    unsigned char v, n = 0, t = 0;
    for (v = 0; v < 24; v++) {
        t ^= 1;
        if (t)
            continue;
        n++;
    }
    return n;
}

unsigned int words(void)
{
    unsigned char v;
    unsigned int w = 1;
    for (v = 0; v < 4; v++)
        w <<= 1;
    return w;
}

unsigned char after(void)
{
    unsigned char v;
    for (v = 0; v < 7; v++)
        seed++;
    return v;
}

unsigned char used(void)
{
    unsigned char v, n = 0;
    for (v = 0; v < 5; v++)
        n += v;
    return n;
}

unsigned char shifted(unsigned char b)
{
    unsigned char crc = b, bit;
    for (bit = 0; bit < 8; bit++)
        crc = (crc & 0x80) ? (unsigned char)((crc << 1) ^ 0x07) : (unsigned char)(crc << 1);
    return crc;
}

unsigned char again(void)
{
    unsigned char v, n = 0;
    for (v = 0; v < 3; v++)
        n++;
    for (v = 0; v < 6; v++)
        n++;
    return n;
}

unsigned char wide(void)
{
    unsigned int v;
    unsigned char n = 0;
    for (v = 0; v < 200; v++)
        n++;
    return n;
}

unsigned int wider(void)
{
    int v;
    unsigned int n = 0;
    for (v = 0; v < 300; v++)
        n++;
    return n;
}

unsigned char wideafter(void)
{
    int v;
    for (v = 0; v < 9; v++)
        seed++;
    return (unsigned char)v;
}

unsigned char jumpback(void)
{
    unsigned char v, n = 0;
    for (v = 0; v < 3; v++) {
    inside:
        n++;
    }
    if (once_more) {
        once_more = 0;
        goto inside;
    }
    return n;
}

unsigned char jumpin(unsigned char skip)
{
    unsigned char v, n = 0;
    if (skip)
        goto past;
    for (v = 0; v < 4; v++) {
        n++;
    past:
        n++;
    }
    return n;
}

void main(void)
{
    r1 = once();
    r255 = most();
    rn = nested();
    rb = broken();
    rc = skipped();
    rw = words();
    ra = after();
    ru = used();
    rs = shifted(0x5a);
    rg = again();
    rv = wide();
    rx = wider();
    ry = wideafter();
    rj = jumpback();
    rk = jumpin(0) + 1;
    rq = seed;
}
