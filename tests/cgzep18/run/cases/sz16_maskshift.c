/* expect l1_0=0xc2 r1_0=0x3c l1_1=0x2 r1_1=0x0 l1_2=0x42 r1_2=0x10
   l2_0=0x68 r2_0=0x29 l2_1=0x0 r2_1=0x20 l2_2=0x0 r2_2=0x29 l3_0=0x38
   r3_0=0x3 l3_1=0x8 r3_1=0x0 l3_2=0x28 r3_2=0x0 l4_0=0x90 r4_0=0x6
   l4_1=0x10 r4_1=0x0 l4_2=0x10 r4_2=0x2 l5_0=0xc0 r5_0=0x4 l5_1=0x0
   r5_1=0x4 l5_2=0x80 r5_2=0x4 l6_0=0x40 r6_0=0x1 l6_1=0x40 r6_1=0x0
   l6_2=0x40 r6_2=0x0 l7_0=0x0 r7_0=0x1 l7_1=0x0 r7_1=0x1 l7_2=0x0 r7_2=0x1
   s0=115 s1=80 s2=24 sw=0xc3 */
/* A byte masked then shifted by a constant and shifted then masked, each
   count 1 to 7 both ways; a signed byte keeps its arithmetic shift. */
volatile unsigned char l1_0, r1_0, l1_1, r1_1, l1_2, r1_2;
volatile unsigned char l2_0, r2_0, l2_1, r2_1, l2_2, r2_2;
volatile unsigned char l3_0, r3_0, l3_1, r3_1, l3_2, r3_2;
volatile unsigned char l4_0, r4_0, l4_1, r4_1, l4_2, r4_2;
volatile unsigned char l5_0, r5_0, l5_1, r5_1, l5_2, r5_2;
volatile unsigned char l6_0, r6_0, l6_1, r6_1, l6_2, r6_2;
volatile unsigned char l7_0, r7_0, l7_1, r7_1, l7_2, r7_2;
volatile signed char s0, s1, s2;
volatile unsigned char sw;
unsigned char l1(unsigned char b) { return (unsigned char)(((b & 0xCC) << 1) ^ ((b << 1) & 0x5A)); }
unsigned char r1(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 1) ^ ((b >> 1) & 0x5A)); }
unsigned char l2(unsigned char b) { return (unsigned char)(((b & 0xCC) << 2) ^ ((b << 2) & 0x5A)); }
unsigned char r2(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 2) ^ ((b >> 2) & 0x5A)); }
unsigned char l3(unsigned char b) { return (unsigned char)(((b & 0xCC) << 3) ^ ((b << 3) & 0x5A)); }
unsigned char r3(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 3) ^ ((b >> 3) & 0x5A)); }
unsigned char l4(unsigned char b) { return (unsigned char)(((b & 0xCC) << 4) ^ ((b << 4) & 0x5A)); }
unsigned char r4(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 4) ^ ((b >> 4) & 0x5A)); }
unsigned char l5(unsigned char b) { return (unsigned char)(((b & 0xCC) << 5) ^ ((b << 5) & 0x5A)); }
unsigned char r5(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 5) ^ ((b >> 5) & 0x5A)); }
unsigned char l6(unsigned char b) { return (unsigned char)(((b & 0xCC) << 6) ^ ((b << 6) & 0x5A)); }
unsigned char r6(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 6) ^ ((b >> 6) & 0x5A)); }
unsigned char l7(unsigned char b) { return (unsigned char)(((b & 0xCC) << 7) ^ ((b << 7) & 0x5A)); }
unsigned char r7(unsigned char b) { return (unsigned char)(((b & 0xCC) >> 7) ^ ((b >> 7) & 0x5A)); }
signed char sr(signed char s, unsigned char k) { return (signed char)((s >> 2) & 0x5A) + (signed char)((s & 0xCC) >> 3) + k; }
unsigned char gb = 0x3C;
unsigned char swapmask(void) { return (unsigned char)(((gb & 0xF0) >> 4) | ((gb & 0x0F) << 4)); }

void main(void)
{
    l1_0 = l1(0xFF);
    r1_0 = r1(0xFF);
    l1_1 = l1(0x81);
    r1_1 = r1(0x81);
    l1_2 = l1(0xA5);
    r1_2 = r1(0xA5);
    l2_0 = l2(0xFF);
    r2_0 = r2(0xFF);
    l2_1 = l2(0x81);
    r2_1 = r2(0x81);
    l2_2 = l2(0xA5);
    r2_2 = r2(0xA5);
    l3_0 = l3(0xFF);
    r3_0 = r3(0xFF);
    l3_1 = l3(0x81);
    r3_1 = r3(0x81);
    l3_2 = l3(0xA5);
    r3_2 = r3(0xA5);
    l4_0 = l4(0xFF);
    r4_0 = r4(0xFF);
    l4_1 = l4(0x81);
    r4_1 = r4(0x81);
    l4_2 = l4(0xA5);
    r4_2 = r4(0xA5);
    l5_0 = l5(0xFF);
    r5_0 = r5(0xFF);
    l5_1 = l5(0x81);
    r5_1 = r5(0x81);
    l5_2 = l5(0xA5);
    r5_2 = r5(0xA5);
    l6_0 = l6(0xFF);
    r6_0 = r6(0xFF);
    l6_1 = l6(0x81);
    r6_1 = r6(0x81);
    l6_2 = l6(0xA5);
    r6_2 = r6(0xA5);
    l7_0 = l7(0xFF);
    r7_0 = r7(0xFF);
    l7_1 = l7(0x81);
    r7_1 = r7(0x81);
    l7_2 = l7(0xA5);
    r7_2 = r7(0xA5);
    s0 = sr(-1, 0);
    s1 = sr(-128, 0);
    s2 = sr(85, 0);
    sw = swapmask();
}
