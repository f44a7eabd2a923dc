/* expect r0=1462 r1=-25500 r2=7767 r3=500 r4=-1 r5=32767 r6=127 r7=-128 r8=255 r9=7 r10=13 r11=24 r12=4 r13=57 r14=9 r15=25 r16=305419896 r17=-2 r18=1 r19=14 r20=65535 r21=0 r22=32768 r23=1 r24=5 r25=32767 r26=0 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Parameters that every call gives one constant: the body reads the
   constant and the calls pass nothing. A constant less a word (signed and
   unsigned, borrows across the bytes, edge values); a parameter given
   different constants, one the body writes, one whose address is taken,
   and a volatile one, which keep their values; a byte index plus a
   constant compared with a constant bound (the byte compare, up to the
   top of the byte, and a negative step). */
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r17, r18, r19, r21, r24, r25, r26;
volatile long r16;
volatile unsigned int r20, r22, r23;
int plant;
unsigned char big[200];

int step(int setpoint, int measured)
{
    return setpoint - measured;
}

int wide(int k, int x)
{
    return k - x + k / 4;
}

unsigned int uless(unsigned int k, unsigned int x)
{
    return k - x;
}

int edge(int k)
{
    return k;
}

signed char sbyte(signed char k, signed char x)
{
    return (signed char)(k + x);
}

unsigned char ubyte(unsigned char k)
{
    return (unsigned char)(k + big[3]);
}

int differs(int k)
{
    return k * 2;
}

int written(int k)
{
    k += 5;
    return k;
}

int addressed(int k)
{
    int *p = &k;
    return *p + 1;
}

int vol(volatile int k)
{
    return k + k;
}

/* (int)i + 1 < n and (int)i + 2 < n, n known */
unsigned char count(const unsigned char *in, unsigned char n)
{
    unsigned char i = 0, c = 0;
    while (i < n) {
        if (i + 1 < n)
            c += in[i];
        if (i + 2 < n)
            c++;
        i += 3;
    }
    return c;
}

/* the bound is the top of the byte */
unsigned char topcount(unsigned char n)
{
    unsigned char i = 250, c = 0;
    for (;;) {
        if (i + 1 < n)
            c++;
        if (i == 255)
            break;
        i++;
    }
    return c;
}

/* a negative step against the bound */
unsigned char below(unsigned char n)
{
    unsigned char i, c = 0;
    for (i = 0; i < 20; i++)
        if (i - 3 < n)
            c++;
    return c;
}

/* an int bound: the difference is the top of the byte */
unsigned char topint(int n)
{
    unsigned char i = 250, c = 0;
    for (;;) {
        if (i + 1 < n)
            c++;
        if (i == 255)
            break;
        i++;
    }
    return c;
}

int minus1(int k, int x)
{
    return x - k;
}

long longk(long k, int x)
{
    return k + x;
}

static const unsigned char data[] = { 1, 2, 3, 4, 5, 6, 7 };

int main(void)
{
    int i;
    plant = 0;
    for (i = 0; i < 3; i++)
        plant += step(500, plant) / 2 + 1;
    r0 = plant + step(500, -523);
    r1 = wide(-20000, 500);
    r2 = wide(-20000, -32767);
    r3 = edge(500) + edge(500) - 500;
    r4 = step(500, 501);
    r5 = step(500, -32267);
    big[3] = 0x7f;
    r6 = sbyte(0, 127);
    r7 = sbyte(0, -128);
    r8 = ubyte(0x80) + 0x80 - 0x80;
    r9 = differs(3) + differs(1) - 1;
    r10 = written(8);
    r11 = addressed(23);
    r12 = vol(2);
    r13 = count(data, 7) + 50;
    r14 = count(data, 7) + 2;
    r15 = count(data, 7) + 18;
    r16 = longk(0x12345678L, 0);
    r17 = edge(500) - 502;
    r18 = topcount(255) - 3;
    r19 = below(15) - 4;
    r20 = uless(0xFFFF, 0);
    r21 = (int)uless(0xFFFF, 0xFFFF);
    r22 = uless(0xFFFF, 0x7FFF);
    r23 = uless(0xFFFF, 0xFFFE);
    r24 = topint(256);
    r25 = minus1(-1, 0x7ffe);
    r26 = minus1(-1, -1);
    return 0;
}
