/* expect r0=32180 r1=11000 r2=11000 r3=65307 r4=2562 r5=29148 r6=175 r7=1 r8=22874 r9=50574 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Walks of one-byte pointers through arrays of bank 0 beyond the access
   bank: forward and backward, bytes and words, moves that overlap either
   way, a zero count, a pointer returned after its loop, a volatile
   target, values across 0x7f/0x80 and 0xff. */
unsigned char pad[70];
unsigned char buf[24];
int wb[6];
volatile unsigned char vb[4];
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;

void move_up(unsigned char *d, const unsigned char *s, unsigned char n)
{
    while (n--)
        *d++ = *s++;
}

void move_down(unsigned char *d, const unsigned char *s, unsigned char n)
{
    d += n;
    s += n;
    while (n--)
        *--d = *--s;
}

void fill_down(unsigned char *d, unsigned char v, unsigned char n)
{
    d += n;
    while (n--)
        *--d = v++;
}

unsigned char *fill_down_at(unsigned char *d, unsigned char n)
{
    d += n;
    while (n--)
        *--d = n;
    return d;
}

void wmove_down(int *d, const int *s, unsigned char n)
{
    d += n;
    s += n;
    while (n--)
        *--d = *--s;
}

unsigned char sum_down(const unsigned char *p, unsigned char n)
{
    unsigned char s = 0;
    p += n;
    while (n--)
        s += *--p;
    return s;
}

void vol_down(volatile unsigned char *d, unsigned char n)
{
    d += n;
    while (n--)
        *--d = n ^ 0x5a;
}

unsigned int check(void)
{
    unsigned int s = 0;
    unsigned char i;
    for (i = 0; i < sizeof buf; i++)
        s = s * 3u + buf[i];
    return s;
}

unsigned int wcheck(void)
{
    unsigned int s = 0;
    unsigned char i;
    for (i = 0; i < 6; i++)
        s = s * 5u + (unsigned int)wb[i];
    return s;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < sizeof buf; i++)
        buf[i] = (unsigned char)(i * 17u + 3u);
    pad[0] = 1;
    move_down(buf + 3, buf, 20);
    r0 = check();
    move_up(buf, buf + 2, 10);
    r1 = check();
    move_down(buf + 1, buf, 0);
    move_up(buf + 1, buf, 0);
    r2 = check();
    fill_down(buf, 0xfe, 5);
    r3 = check();
    r4 = (unsigned int)(fill_down_at(buf + 10, 4) - buf) * 256u + buf[12];
    wb[0] = 0x7fff;
    wb[1] = -1;
    wb[2] = (int)0x8000u;
    wb[3] = 0;
    wb[4] = 0xff;
    wb[5] = 0x100;
    wmove_down(wb + 1, wb, 5);
    r5 = wcheck();
    r6 = sum_down(buf, sizeof buf);
    r7 = sum_down(buf, 0) + pad[0];
    vol_down(vb, 4);
    r8 = vb[0] | (unsigned int)vb[3] << 8;
    move_down(buf, buf + 4, 20);
    r9 = check();
}
