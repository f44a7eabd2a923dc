/* expect r0=1225 r1=255 r2=255 r3=256 r4=256 r5=11 r6=301 r7=10 r8=5
   r9=0 r10=200 r11=50 r12=200 r13=50 r14=100 r15=59700 r16=88 r17=100
   r18=77 r19=126 r20=250 r21=64 r22=256 r23=3 r24=300 r25=10 r26=0
   r27=600 r28=65535 r29=253 r30=1100 */
/* options */
/* options --stack=reentrant */
/* Loop counters of 2 bytes that stay within a byte (on both stacks), and
   ones that must not be taken for such: loops ending at 255 and 256, a
   counter assigned a large value or a negative one, a parameter of any
   value, steps of 2 and of 4 that carry past 255, break and continue, and
   a counter counted down to 0. A counter only compared and stepped has no
   high byte: what another function left in its place is never read. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;
volatile unsigned int r14, r15, r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26;
volatile unsigned int r27, r28, r29, r30;
volatile unsigned char stop = 10;

/* Leaves 0xFFFF in the locals' memory. */
unsigned int dirty(void)
{
    volatile unsigned int d[4];
    d[0] = d[1] = d[2] = d[3] = 0xFFFF;
    return d[3];
}

unsigned int loops(void)
{
    int i;
    unsigned int c = 0;
    for (i = 0; i < 200; i++)
        c += 3;
    return c;
}

unsigned int wide(void)
{
    int i;
    for (i = 0; i < 100; i++)
        ;
    return (unsigned int)i + 1000;
}

unsigned char top(void)
{
    unsigned int u;
    unsigned char k = 0;
    for (u = 2; u < 255; u++)
        k++;
    return k;
}

unsigned int from(unsigned int n)
{
    unsigned int i, c = 0;
    for (i = n; i < 200; i++)
        c++;
    r10 = i;
    return c;
}

void main(void)
{
    int i, s;
    unsigned int u, c;

    for (s = 0, i = 0; i < 50; i++)
        s += i;
    r0 = s;
    for (c = 0, i = 0; i < 255; i++)
        c++;
    r1 = c;
    r2 = i;
    for (c = 0, i = 0; i < 256; i++)
        c++;
    r3 = c;
    r4 = i;
    /* assigned inside the loop: 300 does not fit a byte */
    for (c = 0, i = 0; i < 50; i++) {
        if (i == 10)
            i = 300;
        c++;
    }
    r5 = c;
    r6 = i;
    for (c = 0, i = -5; i < 5; i++)
        c++;
    r7 = c;
    r8 = i;
    r9 = from(65535u);
    r11 = from(150);
    r12 = r10;
    for (c = 0, u = 0; u < 100; u += 2)
        c++;
    r13 = c;
    r14 = u;
    for (c = 0, u = 0; u < 3; u++)
        for (i = 0; i < 200; i++)
            c += i;
    r15 = c;
    for (c = 0, i = 0; i < 100;) {
        i++;
        if (i == 7)
            continue;
        if (i == 90)
            break;
        c++;
    }
    r16 = c;
    r17 = i + 10;
    for (i = 0;; i++)
        if (i >= 77)
            break;
    r18 = i;
    for (c = 0, i = 0; i < 250; i++) {
        i++;
        c++;
    }
    r19 = c + 1;
    r20 = i;
    for (c = 0, u = 0; u < 255; u++) {
        u += 3;
        c++;
    }
    r21 = c;
    r22 = u;
    /* counted down to 0 */
    for (c = 0, i = stop; i > 0; i--)
        c++;
    r23 = c - 7;
    r24 = (unsigned int)i + 300;
    r25 = c;
    r26 = i;
    r28 = dirty();
    r27 = loops();
    dirty();
    r29 = top();
    dirty();
    r30 = wide();
}
