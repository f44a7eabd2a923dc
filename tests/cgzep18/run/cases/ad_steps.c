/* expect a0=1 a3=4 m0=1 m1=1 m4=4 c0=0x4B c2=0x59 w0=-5 w1=300 l1=-100000 e0=2 e1=0x59 */
/* Pointers stepped where they are read or written: *d++ = *s++ from RAM
   and const data, *--d = *--s moving bytes up within one array, ints and
   longs copied through stepped pointers, and a pointer that reaches two
   banks (2 bytes) stepped backwards. */
unsigned char src[4] = { 1, 2, 3, 4 };
unsigned char dst[4];
unsigned char buf[6] = { 1, 2, 3, 4, 0, 0 };
const char key[] = "KEY";
unsigned char kb[3];
int ws[2] = { -5, 300 };
int wd[2];
long ls[2] = { 7, -100000L };
long ld[2];
unsigned char pad[200];
unsigned char far1[4];
volatile unsigned char a0, a3, m0, m1, m4, c0, c2, e0, e1;
volatile int w0, w1;
volatile long l1;

void copy(unsigned char *d, const unsigned char *s, unsigned char n)
{
    for (; n != 0; n--)
        *d++ = *s++;
}

void copyKey(unsigned char *d, const char *s, unsigned char n)
{
    for (; n != 0; n--)
        *d++ = *s++;
}

void moveUp(unsigned char *d, unsigned char n)
{
    unsigned char *s = d + n;
    d = s + 1;
    for (; n != 0; n--)
        *--d = *--s;
}

void copyWords(int *d, const int *s, unsigned char n)
{
    for (; n != 0; n--)
        *d++ = *s++;
}

void copyLongs(long *d, long *s, unsigned char n)
{
    for (; n != 0; n--)
        *d++ = *s++;
}

unsigned char lastBack(unsigned char *p, unsigned char n)
{
    unsigned char v = 0;
    p += n;
    for (; n != 0; n--)
        v = *p--;
    return v;
}

void main(void)
{
    copy(dst, src, 4);
    a0 = dst[0];
    a3 = dst[3];
    moveUp(buf, 4);
    m0 = buf[0];
    m1 = buf[1];
    m4 = buf[4];
    copyKey(kb, key, 3);
    c0 = kb[0];
    c2 = kb[2];
    copyWords(wd, ws, 2);
    w0 = wd[0];
    w1 = wd[1];
    copyLongs(ld, ls, 2);
    l1 = ld[1];
    pad[1] = 9;
    far1[1] = 2;
    far1[2] = 0x59;
    e0 = lastBack(far1, 2);
    e1 = lastBack(pad, 1) + 0x50;
}
