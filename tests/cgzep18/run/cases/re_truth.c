/* expect r0=0x0 r1=0x0 r2=0x0 r3=0x0 r4=0xFF r5=0xFFFF r6=0xFFFFFF r7=0xFFFFFFFF r8=0xFE r9=0xFFFE r10=0xFFFFFE r11=0xFFFFFFFE r12=0xFE r13=0xFFFF r14=0xFFFFFF r15=0xFFFFFFFE r16=0xFF r17=0xFFFF r18=0xFFFFFE r19=0xFFFFFFFF r20=0x1 r21=0x1 r22=0x1 r23=0x1 r24=0x0 r25=0x0 r26=0x0 r27=0x0 r28=0x1 r29=0x1 r30=0x1 r31=0x1 r32=0x0 r33=0x0 r34=0x0 r35=0x0 */
/* options --stack=reentrant */
/* Truth values of compares in a reentrant program used as operands:
   g op= (a < b) for + - | ^ & and 1 to 4 bytes, and *p = (a < b), each
   with a true and a false compare, from all-ones and zero. */
typedef unsigned char u8;
typedef unsigned int u16;
typedef unsigned short long u24;
typedef unsigned long u32;
volatile u8 r0, r4, r8, r12, r16, r20, r24, r28, r32;
volatile u16 r1, r5, r9, r13, r17, r21, r25, r29, r33;
volatile u24 r2, r6, r10, r14, r18, r22, r26, r30, r34;
volatile u32 r3, r7, r11, r15, r19, r23, r27, r31, r35;
u8 gb; u16 gw; u24 gt; u32 gl;
u8 xb; u16 xw; u24 xt; u32 xl;
u8 db;
volatile u8 one = 1;
u8 *pb;
u16 *pw;
u24 *pt;
u32 *pl;

void truth(u8 a, u8 b)
{
    gb = 0xFF; gw = 0xFFFF; gt = 0xFFFFFF; gl = 0xFFFFFFFFUL;
    gb += (a < b); gw += (a < b); gt += (a < b); gl += (a < b);
    r0 = gb; r1 = gw; r2 = gt; r3 = gl;
    gb -= (a < b); gw -= (a < b); gt -= (a < b); gl -= (a < b);
    r4 = gb; r5 = gw; r6 = gt; r7 = gl;
    gb -= (a != db); gw -= (a != db); gt -= (a != db); gl -= (a != db);
    r8 = gb; r9 = gw; r10 = gt; r11 = gl;
    gb |= (a > b); gw |= (a < b); gt |= (b > a); gl |= (a == b);
    r12 = gb; r13 = gw; r14 = gt; r15 = gl;
    gb ^= (a < b); gw ^= (a >= b); gt ^= (b > a); gl ^= (b != a);
    r16 = gb; r17 = gw; r18 = gt; r19 = gl;
    gb = 0xFF; gw = 0xFFFF; gt = 0xFFFFFF; gl = 0xFFFFFFFFUL;
    gb &= (a < b); gw &= (a <= b); gt &= (b > a); gl &= (b != a);
    r20 = gb; r21 = gw; r22 = gt; r23 = gl;
    gb = 0xFF; gw = 0xFFFF; gt = 0xFFFFFF; gl = 0xFFFFFFFFUL;
    gb &= (a > b); gw &= (a >= b); gt &= (b < a); gl &= (b == a);
    r24 = gb; r25 = gw; r26 = gt; r27 = gl;
    *pb = (a < b); *pw = (a < b); *pt = (a < b); *pl = (a < b);
    r28 = gb; r29 = gw; r30 = gt; r31 = gl;
    *pb = (a > b); *pw = (a > b); *pt = (a > b); *pl = (a > b);
    r32 = gb; r33 = gw; r34 = gt; r35 = gl;
}

void main(void)
{
    /* written here, so that none is taken for a constant */
    if (one) { pb = &gb; pw = &gw; pt = &gt; pl = &gl; }
    else { pb = &xb; pw = &xw; pt = &xt; pl = &xl; }
    db = 9;
    truth(3, 200);
}
