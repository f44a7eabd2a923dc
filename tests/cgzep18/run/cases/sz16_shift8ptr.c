/* expect a00=0x1 a01=0x4d80 a02=0x80ff a03=0xed34 a10=0xff80 a11=0xcdff
   a12=0x9234 a13=0xff01 a20=0xffff a21=0xdf34 a22=0x7f01 a23=0x7f80
   crc=0xed34 sum=0x7f01 viap=0xdba5
   t0=766 t1=385 t2=382 t3=1 tc=0xc04a */
/* x = (y << 8) op z with z a word read through a pointer or at a computed
   index, for ^, | and +, either operand first; x apart from y and x as y.
   A word table read at a byte index computed into a temporary, past 127. */
unsigned int tab[4] = {0xFF01, 0x8080, 0x00FF, 0x1234};
unsigned int ys[4] = {0x12FF, 0xABCD, 0x0080, 0xFFFF};
volatile unsigned int a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23;
volatile unsigned int crc, sum, viap;
unsigned int r[12];
unsigned int big[256];
const unsigned char bytes[4] = {0x31, 0xC2, 0x80, 0x7F};
volatile unsigned char u[4] = {0x0F, 0x80, 0x7F, 0x55}, v[4] = {0xF0, 0x00, 0x00, 0x55};
volatile unsigned int t0, t1, t2, t3, tc;

unsigned int through(const unsigned int *p, unsigned int y)
{
    unsigned int x;
    x = (y << 8) | *p;
    return x;
}

void main(void)
{
    unsigned char i;
    unsigned int y, x, c = 0xFFFF, s = 0x0102, z = 0x5AA5;
    for (i = 0; i < 4; i++) {
        y = ys[i];
        x = (y << 8) ^ tab[(unsigned char)(i + 0) & 3];
        r[i] = x;
        x = tab[(unsigned char)(i + 1) & 3] | (y << 8);
        r[4 + i] = x;
        x = (y << 8) + tab[(unsigned char)(i + 2) & 3];
        r[8 + i] = x;
        c = (c << 8) ^ tab[i];
        s = tab[3 - i] + (s << 8);
    }
    a00 = r[0]; a01 = r[1]; a02 = r[2]; a03 = r[3];
    a10 = r[4]; a11 = r[5]; a12 = r[6]; a13 = r[7];
    a20 = r[8]; a21 = r[9]; a22 = r[10]; a23 = r[11];
    crc = c;
    sum = s;
    viap = through(&z, 0x00C3);
    for (y = 0; y < 256; y++)
        big[y] = y * 3 + 1;
    t0 = big[(unsigned char)(u[0] ^ v[0])];
    t1 = big[(unsigned char)(u[1] ^ v[1])];
    t2 = big[(unsigned char)(u[2] ^ v[2])];
    t3 = big[(unsigned char)(u[3] ^ v[3])];
    c = 0xFFFF;
    for (i = 0; i < 4; i++)
        c = (c << 8) ^ big[((c >> 8) ^ bytes[i]) & 0xFF];
    tc = c;
}
