/* expect r0=0x0064 r1=0x0089 r2=0x015C r3=0x11223344 r4=0x55667788 r5=0x3C r6=0xFFFF r7=0x0C r8=0x7FFF8001 */
/* Elements of arrays inside one bank at an index computed into a
   temporary (a sum masked to the array's length, a shift of a byte) for
   2- and 4-byte elements and bytes, wrapping round to the first element
   and reaching the last one. */
static unsigned int q[8];
static long lq[4];
static unsigned char bq[16];
static unsigned char first, count;
volatile unsigned int r0, r1, r2, r6;
volatile long r3, r4, r8;
volatile unsigned char r5, r7;

static void push(unsigned int v)
{
    q[(unsigned char)(first + count) % 8] = v;
    count++;
}

static void lput(unsigned char i, long v)
{
    lq[(unsigned char)(i + 1) & 3] = v;
}

static unsigned char bget(unsigned char n)
{
    return bq[(unsigned char)(n >> 2)];
}

static unsigned int qsum(unsigned char a, unsigned char b)
{
    return q[(unsigned char)(a + b) & 7] + q[(unsigned char)(a ^ b) & 7];
}

void main(void)
{
    unsigned char i;
    first = 6;
    for (i = 0; i < 4; i++)
        push((unsigned int)(100 + 37 * i));
    r0 = q[6];
    r1 = q[7];
    r2 = qsum(4, 4);
    lput(3, 0x11223344);
    lput(2, 0x55667788);
    r3 = lq[0];
    r4 = lq[3];
    for (i = 0; i < 16; i++)
        bq[i] = (unsigned char)(i * 4);
    r5 = bget(63);
    q[1] = 0xFFFF;
    r6 = q[(unsigned char)(first + 3) % 8];
    r7 = bget(12);
    lput(0, 0x7FFF8001);
    r8 = lq[1];
}
