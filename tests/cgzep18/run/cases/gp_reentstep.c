/* expect r0=15 r1=15 r2=33555 r3=111 r4=43007 r5=57 r6=634 r7=36 */
/* options --stack=reentrant */
/* Loops of a reentrant function on a count parameter (while (n--),
   while (--n), ++n) that step an auto pointer while reading: byte and word
   sums, a copy, a pointer stepped down, word elements, and one- and
   two-byte pointers (near and far objects). */
unsigned char wb[6] = { 1, 2, 3, 4, 5, 250 };
unsigned int ww[4] = { 1000, 2000, 40000, 7 };
unsigned char dst[6];
unsigned char bfar[300];
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7;

unsigned char sumb(unsigned char n)
{
    unsigned char *p = wb, s = 0;
    while (n--)
        s += *p++;
    return s;
}

unsigned int sumw(unsigned char n)
{
    unsigned char *p = wb;
    unsigned int s = 0x8000;
    while (n--)
        s = s * 3 + *p++;
    return s;
}

void copy(unsigned char n)
{
    unsigned char *p = wb, *q = dst;
    while (n--)
        *q++ = *p++;
}

unsigned char sumdown(unsigned char n)
{
    unsigned char *p = &wb[5], s = 0;
    while (n--)
        s += *p--;
    return s;
}

unsigned int sumwe(unsigned int n)
{
    unsigned int *p = ww, s = 0;
    while (n--)
        s += *p++;
    return s;
}

/* Two-byte pointer: the far array, counted down to zero. */
unsigned char sumfar(unsigned char *p, unsigned char n)
{
    unsigned char s = 0;
    do
        s += *p++;
    while (--n);
    return s;
}

/* Two-byte pointers both ways: far to far and near to far. */
void copyfar(unsigned char *q, unsigned char *p, unsigned char n)
{
    while (n--)
        *q++ = *p++;
}

/* A count stepped up through 255 to zero. */
unsigned int upto(unsigned char n, unsigned int s)
{
    unsigned char *p = wb;
    while (++n != 0)
        s = s * 3 + *p++;
    return s;
}

void main(void)
{
    unsigned char i, k;
    for (i = 0; i < 6; i++)
        bfar[290 + i] = (unsigned char)(i * 3 + 1);
    r0 = sumb(5);
    copy(6);
    k = 0;
    for (i = 0; i < 6; i++)
        k = (unsigned char)(k * 2 + dst[i]);
    r1 = sumb(0) + sumdown(0) + 15;
    r2 = sumw(6);
    r3 = sumdown(3) + k;
    r4 = sumwe(4) + sumwe(0);
    r5 = sumfar(&bfar[290], 3) + sumfar(&bfar[294], 1) - 1;
    r6 = upto(251, 7) + sumb(6);
    copyfar(&bfar[296], &bfar[290], 3);
    copyfar(&bfar[299], &wb[4], 1);
    r5 += bfar[296] * 7 + bfar[298] * 3 + bfar[299];
    r7 = sumfar(wb, 1) + dst[5] % 32 + (unsigned char)(sumb(6) + 0);
}
