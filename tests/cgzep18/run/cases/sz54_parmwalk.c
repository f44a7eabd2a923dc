/* options --stack=compiled */
/* options --stack=hybrid */
/* options --stack=reentrant */
/* Loops that walk their pointer parameters themselves, in functions whose
   value the callers read (it lies on the parameters): compares that return
   the difference (at the first and the last byte, 0 against 0xFF, 0x7F
   against 0x80, no bytes at all), in the access bank and in banks past it;
   a search that returns the pointer where it stopped, or past the end; a
   sum through a volatile pointer; a walk with a call in it; and a pointer
   read after the loop. */
/* expect r0=0 r1=-255 r2=255 r3=-1 r4=0 r5=1 r6=3 r7=-1 r8=6 r9=1530 r10=0 r11=600 r12=10 r13=-2 r14=316 r15=45 */
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
unsigned char a[8], b[8];
unsigned char far1[300], far2[300];
volatile unsigned char vbuf[6];

int cmp_near(const unsigned char *p, const unsigned char *q, unsigned char n)
{
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

int cmp_far(const unsigned char *p, const unsigned char *q, unsigned int n)
{
    while (n) {
        if (*p != *q)
            return *p - *q;
        p++;
        q++;
        n--;
    }
    return 0;
}

const unsigned char *find(const unsigned char *p, unsigned char n, unsigned char c)
{
    while (n--) {
        if (*p == c)
            return p;
        p++;
    }
    return p;
}

unsigned int vsum(volatile unsigned char *p, unsigned char n)
{
    unsigned int s = 0;
    while (n--)
        s += *p++;
    return s;
}

unsigned char twice(unsigned char x)
{
    return (unsigned char)(x + x);
}

unsigned int sum_twice(const unsigned char *p, unsigned char n)
{
    unsigned int s = 0;
    while (n--)
        s += twice(*p++);
    return s;
}

/* the pointer after the loop: how far it went */
int span(const unsigned char *p, unsigned char stop)
{
    const unsigned char *s = p;
    while (*p != stop)
        p++;
    return (int)(p - s);
}

void main(void)
{
    unsigned int i;
    for (i = 0; i < 8; i++)
        a[i] = b[i] = (unsigned char)(i * 30 + 1);
    r0 = cmp_near(a, b, 8);
    a[0] = 0;
    b[0] = 0xFF;
    r1 = cmp_near(a, b, 8);
    r2 = cmp_near(b, a, 8);
    a[0] = b[0];
    a[7] = 0x7F;
    b[7] = 0x80;
    r3 = cmp_near(a, b, 8);
    r4 = cmp_near(a, b, 0);
    r5 = cmp_near(b + 7, a + 7, 1);
    for (i = 0; i < 300; i++)
        far1[i] = far2[i] = (unsigned char)(i ^ 0x5A);
    far2[299] = (unsigned char)(far1[299] - 3);
    r6 = cmp_far(far1, far2, 300);
    far2[250] = (unsigned char)(far1[250] + 1);
    r7 = cmp_far(far1 + 200, far2 + 200, 100);
    r10 = cmp_far(far1, far2, 0);
    r8 = (int)(find(a, 8, a[6]) - a);
    r12 = (int)(find(far1 + 10, 0, 1) - far1);
    r13 = (int)(find(far1 + 250, 40, 0xEE) - (far1 + 292));
    for (i = 0; i < 6; i++)
        vbuf[i] = 0xFF;
    r9 = (int)vsum(vbuf, 6);
    r11 = (int)sum_twice(far1 + 100, 0) + 600;
    a[2] = 0;
    r14 = (int)sum_twice(a, 3);
    r15 = span(a + 3, 0x7F) * 10 + span(far1, far1[5]);
}
