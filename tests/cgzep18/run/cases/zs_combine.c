/* expect a1=0x6D a2=0x6B a3=0x28 a4=0x9F b1=0xDB b2=0xDB b3=0xA b4=0xEA d1=-5 d2=-37 d3=90 d4=62
   c1=0x47 m1=0x6A m2=0x5A m3=-38 c2=0x0 p1=0xFE */
/* A byte shifted once and combined with a constant, stored in another byte
   or back into itself; a byte shifted once into another. */
volatile unsigned char u = 0xB5, crc = 0xC3;
volatile signed char s = -75;
volatile unsigned char a1, a2, a3, a4, b1, b2, b3, b4, c1, c2, m1, m2, p1;
volatile signed char d1, d2, d3, d4, m3;

void main(void)
{
    unsigned char i;
    a1 = (unsigned char)((u << 1) ^ 0x07);
    a2 = (unsigned char)((u << 1) | 0x41);
    a3 = (unsigned char)((u << 1) & 0x3C);
    a4 = (unsigned char)((u << 1) + 0x35);
    b1 = (unsigned char)((u >> 1) ^ 0x81);
    b2 = (unsigned char)((u >> 1) | 0x81);
    b3 = (unsigned char)((u >> 1) & 0x0F);
    b4 = (unsigned char)((u >> 1) + 0x90);
    d1 = (signed char)((s >> 1) ^ 0x21);
    d2 = (signed char)((s >> 1) | 0x01);
    d3 = (signed char)((s >> 1) & 0x7F);
    d4 = (signed char)((s >> 1) + 100);
    for (i = 0; i < 8; i++) {
        if (crc & 0x80)
            crc = (unsigned char)((crc << 1) ^ 0x07);
        else
            crc <<= 1;
    }
    c1 = crc;
    m1 = u;
    m1 = (unsigned char)(m1 << 1);
    m2 = u;
    m2 = (unsigned char)(m2 >> 1);
    m3 = s;
    m3 = (signed char)(m3 >> 1);
    c2 = u;
    c2 = (unsigned char)((c2 >> 1) ^ 0x5A);
    p1 = 0xFF;
    p1 = (unsigned char)(p1 << 1);
}
