/* expect a2=0x1233 s2=0x1 a3=0x123455 o3=0xFFFFFF n3=0x10101 a4=0x12345679 x4=0x1
   m4=0x1010101 eq=4 ar=0xFFFFFD b0=0x77 b1=0x55 b2=0x88 b3=0x44 w0=0xFF01
   l0=0xFFFFFF01 p2=0x7FFF p3=0x7FFFFF p4=0x7FFFFFFF */
/* Program-memory tables of 2, 3 and 4 bytes read into in-place operations,
   compares and arguments; const pointers stepped before the read. */
const unsigned int t2[4] = {0x00FF, 0xFF01, 0x8000, 0x7FFF};
const unsigned short long t3[4] = {0x0000FF, 0xFFFF01, 0x800000, 0x7FFFFF};
const unsigned long t4[4] = {0x000000FFuL, 0xFFFFFF01uL, 0x80000000uL, 0x7FFFFFFFuL};
const unsigned char tb[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
volatile unsigned int a2 = 0x1234, s2;
volatile unsigned short long a3 = 0x123456, o3, n3 = 0xFFFFFF, ar;
volatile unsigned long a4 = 0x12345678uL, x4, m4 = 0xFFFFFFFFuL, l0;
volatile unsigned char eq, b0, b1, b2, b3;
volatile unsigned int w0, p2;
volatile unsigned short long p3;
volatile unsigned long p4;
volatile unsigned char idx = 1, three = 3;
volatile signed char sidx = 3;
unsigned int q2[2];
unsigned short long q3[2];
unsigned long q4[2];

unsigned short long argf(unsigned short long v)
{
    return v ^ 0xA5A5A5;
}

void put(unsigned int *p, unsigned short long *q, unsigned long *r, unsigned char i)
{
    *p = t2[i];
    *q = t3[i];
    *r = t4[i];
}

void main(void)
{
    unsigned char i;
    const unsigned char *cp;
    for (i = 0; i < 4; i++) {
        a2 += t2[i];
        s2 -= t2[i];
        a3 += t3[i];
        o3 |= t3[i];
        n3 &= t3[i] | 0x010101;
        a4 -= t4[i];
        x4 ^= t4[i];
        m4 &= t4[i] | 0x01010101uL;
        if (t3[i] == 0x800000)
            eq |= 1 << i;
        ar += argf(t3[i]);
    }
    cp = &tb[7];
    b0 = *--cp;
    b1 = *(cp -= 2);
    b2 = *(cp += 3);
    b3 = tb[sidx];
    w0 = t2[idx];
    l0 = t4[idx];
    put(&q2[1], &q3[1], &q4[1], three);
    p2 = q2[1];
    p3 = q3[1];
    p4 = q4[1];
}
