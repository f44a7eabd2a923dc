/* expect d0=0 t0=0 s0=0 c0=1 m0=1 d1=1 t1=0 s1=2 c1=2 m1=3 d2=254 t2=0 s2=253 c2=255 m2=254 d3=0 t3=0 s3=0 c3=1 m3=0 d4=1 t4=1 s4=2 c4=2 m4=2 d5=0 t5=254 s5=0 c5=1 m5=0 d6=1 t6=2 s6=2 c6=2 m6=1 d7=127 t7=127 s7=254 c7=128 m7=127 d8=254 t8=254 s8=252 c8=255 m8=254 d9=0 t9=253 s9=254 c9=1 m9=0 self=0 asg=254 vol=1 prod=1 plus1=127 fl=65024 sink=65152 */
/* routines ___wmul */
/* An unsigned int remainder by 255 in line: the byte sum with its carry
   folded back, 255 itself read as 0, at the edges (254, 255, 256, 510,
   511, 65279, 65535), of a direct operand, a computed one (a sum with a
   byte read through a pointer, a product through its routine, a call's
   result), into itself, by %=, into a volatile, and inside an expression. */
volatile unsigned int vals[10] = {0, 1, 254, 255, 256, 510, 511, 32767, 65279, 65535};
unsigned char bytes[4] = {255, 254, 1, 0};
unsigned int d0, t0, s0, c0, m0, d1, t1, s1, c1, m1, d2, t2, s2, c2, m2, d3, t3, s3, c3, m3, d4, t4, s4, c4, m4, d5, t5, s5, c5, m5, d6, t6, s6, c6, m6, d7, t7, s7, c7, m7, d8, t8, s8, c8, m8, d9, t9, s9, c9, m9;
unsigned int self, asg, prod, plus1, fl;
volatile unsigned int vol, sink;
volatile unsigned int k = 255, mul = 257;

unsigned int twice(unsigned int x)
{
    return x + x;
}

unsigned int fletcher(const unsigned char *p, unsigned char n)
{
    unsigned int a = 0, b = 0;
    while (n--) {
        a = (a + *p++) % 255;
        b = (b + a) % 255;
    }
    return (b << 8) | a;
}

void main(void)
{
    unsigned int v;
    v = vals[0];
    d0 = v % 255;
    t0 = (v + bytes[0]) % 255;
    s0 = twice(v) % 255;
    c0 = (v % 255) + 1;
    m0 = (v * mul + 1) % 255;
    v = vals[1];
    d1 = v % 255;
    t1 = (v + bytes[1]) % 255;
    s1 = twice(v) % 255;
    c1 = (v % 255) + 1;
    m1 = (v * mul + 1) % 255;
    v = vals[2];
    d2 = v % 255;
    t2 = (v + bytes[2]) % 255;
    s2 = twice(v) % 255;
    c2 = (v % 255) + 1;
    m2 = (v * mul + 1) % 255;
    v = vals[3];
    d3 = v % 255;
    t3 = (v + bytes[3]) % 255;
    s3 = twice(v) % 255;
    c3 = (v % 255) + 1;
    m3 = (v * mul + 1) % 255;
    v = vals[4];
    d4 = v % 255;
    t4 = (v + bytes[0]) % 255;
    s4 = twice(v) % 255;
    c4 = (v % 255) + 1;
    m4 = (v * mul + 1) % 255;
    v = vals[5];
    d5 = v % 255;
    t5 = (v + bytes[1]) % 255;
    s5 = twice(v) % 255;
    c5 = (v % 255) + 1;
    m5 = (v * mul + 1) % 255;
    v = vals[6];
    d6 = v % 255;
    t6 = (v + bytes[2]) % 255;
    s6 = twice(v) % 255;
    c6 = (v % 255) + 1;
    m6 = (v * mul + 1) % 255;
    v = vals[7];
    d7 = v % 255;
    t7 = (v + bytes[3]) % 255;
    s7 = twice(v) % 255;
    c7 = (v % 255) + 1;
    m7 = (v * mul + 1) % 255;
    v = vals[8];
    d8 = v % 255;
    t8 = (v + bytes[0]) % 255;
    s8 = twice(v) % 255;
    c8 = (v % 255) + 1;
    m8 = (v * mul + 1) % 255;
    v = vals[9];
    d9 = v % 255;
    t9 = (v + bytes[1]) % 255;
    s9 = twice(v) % 255;
    c9 = (v % 255) + 1;
    m9 = (v * mul + 1) % 255;
    self = vals[9];
    self = self % 255;
    asg = vals[9] - 1;
    asg %= 255;
    vol = vals[6] % 255;
    prod = (vals[8] * k) % 255;
    plus1 = vals[7] % 255 + vals[5] % 255;
    fl = fletcher(bytes, 4);
    /* every result read, so that none is a dead store */
    sink = d0 ^ t0 ^ s0 ^ c0 ^ m0 ^ d1 ^ t1 ^ s1 ^ c1 ^ m1 ^ d2 ^ t2 ^ s2 ^ c2 ^ m2 ^ d3 ^ t3 ^ s3 ^
        c3 ^ m3 ^ d4 ^ t4 ^ s4 ^ c4 ^ m4 ^ d5 ^ t5 ^ s5 ^ c5 ^ m5 ^ d6 ^ t6 ^ s6 ^ c6 ^ m6 ^ d7 ^
        t7 ^ s7 ^ c7 ^ m7 ^ d8 ^ t8 ^ s8 ^ c8 ^ m8 ^ d9 ^ t9 ^ s9 ^ c9 ^ m9 ^ self ^ asg ^ prod ^
        plus1 ^ fl;
}
