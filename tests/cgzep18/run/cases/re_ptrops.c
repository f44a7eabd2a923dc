/* expect r0=0x3 r1=0xB00F r2=0x8FB00F r3=0xE221E220 r4=0xF0 r5=0xFEFE r6=0xFEFFFE r7=0xFEFFFFFE r8=0xF7 r9=0xFFFF r10=0xFBFDFF r11=0xF35FF11F r12=0x60 r13=0x9754 r14=0xF56AAB r15=0x561B545B r16=0x40 r17=0x8000 r18=0xA04001 r19=0x50005001 r20=0x0 r21=0x0 r22=0x0 r23=0x0 r24=0xFF r25=0xFFFF r26=0xFFFFFF r27=0xFFFFFFFF */
/* options --stack=reentrant */
/* *p op= y in a reentrant program, p a global pointer to 1 to 4 bytes,
   y a constant, a global, a parameter on the frame, a temporary or a
   narrowed wider global; + - | ^ & with carries and borrows crossing
   every byte, then all-ones + 1 and zero - 1. */
typedef unsigned char u8;
typedef unsigned int u16;
typedef unsigned short long u24;
typedef unsigned long u32;
volatile u8 r0, r4, r8, r12, r16, r20, r24;
volatile u16 r1, r5, r9, r13, r17, r21, r25;
volatile u24 r2, r6, r10, r14, r18, r22, r26;
volatile u32 r3, r7, r11, r15, r19, r23, r27;
u8 gb = 0xF0;
u16 gw = 0x00FF;
u24 gt = 0x00FFFF;
u32 gl = 0x00FFFFFFUL;
u8 xb; u16 xw; u24 xt; u32 xl;
volatile u8 one = 1;
u8 *pb;
u16 *pw;
u24 *pt;
u32 *pl;
u8 db = 0x11;
u16 dw = 0x0101;
u24 dt = 0x010101;
u32 dl = 0x01010101UL;
u16 dwide = 0x1234;
u32 dlwide = 0x89ABCDEFUL;

void ops(u8 b, u16 w, u24 t, u32 l)
{
    /* + : constant, direct, frame, temporary */
    *pb += 0x37; *pb += db; *pb += b; *pb += (u8)(b + db); *pb += (u8)dwide;
    *pw += 0xFF01; *pw += dw; *pw += w; *pw += (u16)(w + dw); *pw += (u16)dlwide;
    *pt += 0xFF0001; *pt += dt; *pt += t; *pt += (u24)(t + dt); *pt += (u24)dlwide;
    *pl += 0xFF000001UL; *pl += dl; *pl += l; *pl += l + dl;
    r0 = gb; r1 = gw; r2 = gt; r3 = gl;
    /* - */
    *pb -= 0x37; *pb -= db; *pb -= b; *pb -= (u8)(b + db); *pb -= (u8)dwide;
    *pw -= 0x0102; *pw -= dw; *pw -= w; *pw -= (u16)(w + dw); *pw -= (u16)dlwide;
    *pt -= 0x010002; *pt -= dt; *pt -= t; *pt -= (u24)(t + dt); *pt -= (u24)dlwide;
    *pl -= 0x01000002UL; *pl -= dl; *pl -= l; *pl -= l + dl;
    r4 = gb; r5 = gw; r6 = gt; r7 = gl;
    /* | (on fresh values) */
    *pb = 0x40; *pw = 0x0240; *pt = 0x024000; *pl = 0x02400000UL;
    *pb |= 0x01; *pb |= db; *pb |= b; *pb |= (u8)(b + db); *pb |= (u8)dwide;
    *pw |= 0x0100; *pw |= dw; *pw |= w; *pw |= (u16)(w + dw); *pw |= (u16)dlwide;
    *pt |= 0x800000; *pt |= dt; *pt |= t; *pt |= (u24)(t + dt); *pt |= (u24)dlwide;
    *pl |= 0x80000000UL; *pl |= dl; *pl |= l; *pl |= l + dl;
    r8 = gb; r9 = gw; r10 = gt; r11 = gl;
    /* ^ */
    *pb ^= 0xA5; *pb ^= db; *pb ^= b; *pb ^= (u8)(b + db); *pb ^= (u8)dwide;
    *pw ^= 0xA55A; *pw ^= dw; *pw ^= w; *pw ^= (u16)(w + dw); *pw ^= (u16)dlwide;
    *pt ^= 0xA55AA5; *pt ^= dt; *pt ^= t; *pt ^= (u24)(t + dt); *pt ^= (u24)dlwide;
    *pl ^= 0xA55AA55AUL; *pl ^= dl; *pl ^= l; *pl ^= l + dl;
    r12 = gb; r13 = gw; r14 = gt; r15 = gl;
    /* & (last: it only clears) */
    *pb &= 0xFE; *pb &= (u8)(b + db); *pb &= b | 0x80; *pb &= db | 0xF0; *pb &= (u8)dwide | 0x40;
    *pw &= 0xFEFF; *pw &= (u16)(w + dw) | 0x0F0F; *pw &= w | 0x8000; *pw &= dw | 0xF0F0; *pw &= (u16)dlwide | 0x00FF;
    *pt &= 0xFFFEFF; *pt &= (u24)(t + dt) | 0x0F0F0F; *pt &= t | 0x800000; *pt &= dt | 0xF0F0F0; *pt &= (u24)dlwide | 0xFF;
    *pl &= 0xFFFEFFFFUL; *pl &= (l + dl) | 0x0F0F0F0FUL; *pl &= l | 0x80000000UL; *pl &= dl | 0xF0F0F0F0UL;
    *pb &= b; *pw &= w; *pt &= t; *pl &= l;
    r16 = gb; r17 = gw; r18 = gt; r19 = gl;
}

void main(void)
{
    /* written here, so that none is taken for a constant */
    if (one) { pb = &gb; pw = &gw; pt = &gt; pl = &gl; }
    else { pb = &xb; pw = &xw; pt = &xt; pl = &xl; }
    db = 0x11; dw = 0x0101; dt = 0x010101; dl = 0x01010101UL;
    dwide = 0x1234; dlwide = 0x89ABCDEFUL;
    ops(0xC3, 0xF00F, 0xF0F00F, 0xF00FF00FUL);
    /* all-ones and zero */
    gb = 0xFF; gw = 0xFFFF; gt = 0xFFFFFF; gl = 0xFFFFFFFFUL;
    db = 0; dw = 0; dt = 0; dl = 0;
    *pb += 1; *pw += 1; *pt += 1; *pl += 1;
    r20 = gb; r21 = gw; r22 = gt; r23 = gl;
    *pb -= 1; *pw -= 1; *pt -= 1; *pl -= 1;
    r24 = gb; r25 = gw; r26 = gt; r27 = gl;
}
