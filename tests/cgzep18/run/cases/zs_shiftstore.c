/* expect r1=0x2 r2=0x4000 r3=0x4 r4=0x2000 r5=0x8 r6=0x1000 r7=0x8000 r8=0x1 r9=-6173 r10=-3087
   r11=-1544 r12=-1 r13=0x2 r14=0x40000000 r15=0x4 r16=0x20000000 r17=0x20 r18=0x4000000
   r19=0x80000000 r20=0x1 r21=-617283945 r22=-308641973 r23=-38580247 r24=-1 p25=0x4000 p26=-3087
   p27=0x40000000 p28=-154320987 p29=0x8 p30=0x80 */
/* x = y << k and x = y >> k of ints and longs, signed and unsigned, with
   small counts and the widest, into another variable and in place. */
volatile unsigned int ui = 0x8001;
volatile int si = -12345;
volatile unsigned long ul = 0x80000001UL;
volatile long sl = -1234567890L;
volatile unsigned int r1, r2, r3, r4, r5, r6, r7, r8, p25, p29;
volatile int r9, r10, r11, r12, p26;
volatile unsigned long r13, r14, r15, r16, r17, r18, r19, r20, p27, p30;
volatile long r21, r22, r23, r24, p28;

void main(void)
{
    r1 = ui << 1;
    r2 = ui >> 1;
    r3 = ui << 2;
    r4 = ui >> 2;
    r5 = ui << 3;
    r6 = ui >> 3;
    r7 = ui << 15;
    r8 = ui >> 15;
    r9 = si >> 1;
    r10 = si >> 2;
    r11 = si >> 3;
    r12 = si >> 15;
    r13 = ul << 1;
    r14 = ul >> 1;
    r15 = ul << 2;
    r16 = ul >> 2;
    r17 = ul << 5;
    r18 = ul >> 5;
    r19 = ul << 31;
    r20 = ul >> 31;
    r21 = sl >> 1;
    r22 = sl >> 2;
    r23 = sl >> 5;
    r24 = sl >> 31;
    p25 = ui;
    p25 = p25 >> 1;
    p26 = si;
    p26 = p26 >> 2;
    p27 = ul;
    p27 = p27 >> 1;
    p28 = sl;
    p28 = p28 >> 3;
    p29 = ui;
    p29 = p29 << 3;
    p30 = ul;
    p30 = p30 << 7;
}
