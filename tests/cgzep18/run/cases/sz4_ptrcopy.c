/* interrupts high=701 */
/* options */
/* options --stack=hybrid */
/* expect r0=58233 r1=7624 r2=515 r4=48879 r5=24191 r6=1 */
/* *p = *q with p a pointer variable copies byte to byte through fsr2: bytes
   and words, one- and two-byte pointers, near and far objects, the same
   object as source and destination, a member and an element as the
   source; an interrupt that copies through pointers too, while main's
   copies run, keeps main's fsr2. */
struct rec { unsigned char tag; unsigned int w; };
unsigned char src[8] = { 1, 2, 3, 4, 5, 6, 0x7F, 0x80 };
unsigned char dst[8];
unsigned char big[300];
unsigned int wsrc[4] = { 0x1234, 0x8001, 0xFFFF, 0x0100 };
unsigned int wdst[4];
unsigned int wbig[130];
struct rec recs[2] = { { 7, 0xBEEF }, { 9, 0x0203 } };
unsigned char isrc[4] = { 0x11, 0x22, 0x33, 0x44 };
unsigned char idst[4];
unsigned int iws = 0x5AA5, iwd;
volatile unsigned char ticks;
volatile unsigned int r0, r1, r2, r4, r5, r6;

/* The interrupt copies through pointers of its own, on fsr2 as main does. */
void __interrupt(high_priority) isr(void)
{
    unsigned char *d = idst, *s = isrc;
    unsigned int *wd = &iwd, *ws = &iws;
    unsigned char i;
    for (i = 0; i < 4; i++) {
        *d = *s;
        d++;
        s++;
    }
    *wd = *ws;
    ticks++;
}

/* Both near and far objects: two-byte pointers. */
void copyb(unsigned char *d, unsigned char *s, unsigned char n)
{
    while (n--) {
        *d = *s;
        d++;
        s++;
    }
}

void copyw(unsigned int *d, unsigned int *s, unsigned char n)
{
    while (n--) {
        *d = *s;
        d++;
        s++;
    }
}

/* Near objects only. */
void copyb0(unsigned char *d, unsigned char *s)
{
    *d = *s;
}

void copyw0(unsigned int *d, unsigned int *s)
{
    *d = *s;
}

/* A member and an element stored through a pointer. */
void member(unsigned int *v, struct rec *c)
{
    *v = c->w;
}

void element(unsigned int *v, unsigned char i)
{
    *v = wsrc[i];
}

unsigned int sumb(unsigned char *p, unsigned int n)
{
    unsigned int s = 0;
    while (n--)
        s = s * 3 + *p++;
    return s;
}

unsigned int sumw(unsigned int *p, unsigned char n)
{
    unsigned int s = 0;
    while (n--)
        s = s * 5 + *p++;
    return s;
}

void main(void)
{
    unsigned char round;
    unsigned int w;
    asm("bsf intcon,7,c");
    for (round = 0; round < 20; round++) {
        copyb(dst, src, 8);
        copyb(big + 290, dst, 8);
        copyb(big + 3, big + 290, 7);
        copyw(wdst, wsrc, 4);
        copyw(wbig + 125, wdst, 4);
        copyw(wbig + 1, wbig + 125, 4);
        /* The same object as source and destination. */
        copyb(dst + 2, dst + 2, 1);
        copyw(wdst + 1, wdst + 1, 1);
    }
    copyb0(&dst[0], &src[7]);
    copyw0(&wdst[3], &wsrc[1]);
    member(&w, &recs[0]);
    r4 = w;
    member(&w, &recs[1]);
    element(&wdst[0], 2);
    r0 = sumb(dst, 8) + sumb(big, 300);
    r1 = sumw(wdst, 4) + sumw(wbig, 130);
    r2 = w;
    while (ticks == 0)
        ;
    r5 = sumb(idst, 4) + iwd;
    r6 = 1;
}
