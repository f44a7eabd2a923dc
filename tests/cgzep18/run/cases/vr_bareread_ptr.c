/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=3 r1=0x11 r2=0x2211 r3=0x44332211 r4=9 r5=0x23 r6=2 */
/* Bare volatile reads through pointer parameters that point at more than
   one object, of floats and of a volatile pointer, inside a loop's step,
   a comma and a conditional value: each compiles, and the values around
   them stay right. */
volatile float vf;
volatile double vd;
volatile unsigned char *volatile vp;
volatile unsigned char buf[8];
volatile unsigned char cnt;
volatile signed char sc;
volatile long sl;
unsigned char i;
volatile unsigned char r0, r1, r4, r5, r6;
volatile unsigned int r2;
volatile unsigned long r3;

unsigned char rd(volatile unsigned char *p, volatile unsigned int *q, volatile long *l, unsigned char k)
{
    unsigned char n = 0;
    vf;
    vd;
    vp;
    *vp;
    *p;
    *q;
    q[1];
    *l;
    l[1];
    p[k];
    sc;
    sl;
    for (i = 0; i < 3; i++, cnt)
        buf[i];
    cnt, n++;
    k ? cnt : buf[2];
    return n + k;
}

void main(void)
{
    unsigned char j;
    for (j = 0; j < 8; j++)
        buf[j] = 0x11 * (j + 1);
    vp = buf;
    cnt = 0x23;
    r4 = rd(buf, (volatile unsigned int *)buf, (volatile long *)buf, 8);
    r6 = rd(&cnt, (volatile unsigned int *)(buf + 2), (volatile long *)(buf + 4), 0) + 1;
    r0 = i;
    r1 = *vp;
    r2 = *(volatile unsigned int *)buf;
    r3 = *(volatile unsigned long *)buf;
    r5 = cnt;
}
