/* expect r0=0xF1 r1=0xFF r2=0x100FF r3=0x10100FF r4=0xF0 r5=0xFF r6=0xFFFF r7=0xFFFFFF r8=0xF1 r9=0xFF r10=0xFFFF r11=0xFFFFFF r12=0xF0 r13=0xFF r14=0xFEFF r15=0xFEFEFF r16=0x0 r17=0x0 r18=0x0 r19=0x0 r20=0x1 r21=0x0 r22=0x100 r23=0x10100 r24=0x2 r25=0xE000 r26=0xE00200 r27=0x10100 r28=0x2 r29=0x100 r30=0x100 r31=0xE0010100 r32=0xFD r33=0x0 r34=0xE00000 r35=0x0 r36=0x0 r37=0x100 r38=0xE00100 r39=0xE0010100 r40=0xE00100 r41=0xE00100 r42=0xE00100 r43=0x10100 r44=0xF9 r45=0x2C r46=0xFED4 r47=0xCBB0 r48=0xFFFEFF r49=0xFFFEEE90 r50=0x53724E00 r51=0x24 r52=0x2A r53=0xDA r54=0xEDB7 r55=0xEFAC r56=0x1107A76D r57=0x2 r58=0xFF r59=0x86 r60=0x0 r61=0xB8BE r62=0xFFFFFFFA r63=0x1F r64=0x1 r65=0x101 r66=0xFEDCBA r67=0x10101 r68=0x10101 r69=0x0 r70=0x1010101 */
/* options --stack=reentrant */
/* A reentrant program's call results, returns and temporaries: g op= f()
   and *p = f() for 1 to 4 bytes, returns of globals, constants,
   narrowed values and temporaries, temporaries stored to globals and
   through pointers, and g *= / /= / %= y with y on the frame, signed and
   unsigned, with carries across every byte. */
typedef unsigned char u8;
typedef signed char s8;
typedef unsigned int u16;
typedef int i16;
typedef unsigned short long u24;
typedef unsigned long u32;
typedef long i32;
volatile u8 r0, r4, r8, r12, r16, r20, r24, r28, r32, r36, r44, r45, r51, r52, r57, r58, r63, r64;
volatile u16 r1, r5, r9, r13, r17, r21, r25, r29, r33, r37, r46, r47, r53, r54, r59, r60, r65;
volatile u24 r2, r6, r10, r14, r18, r22, r26, r30, r34, r38, r40, r41, r42, r43, r48, r66, r67, r68, r69;
volatile u32 r3, r7, r11, r15, r19, r23, r27, r31, r35, r39, r49, r50, r55, r56, r61, r62, r70;
u8 gb = 0xF0, db = 0x1F;
u16 gw = 0x00FF, dw = 0x0101;
u24 gt = 0x00FFFF, dt = 0x010101;
u32 gl = 0x00FFFFFFUL, dl = 0x01010101UL;
u8 xb; u16 xw; u24 xt; u32 xl;
volatile u8 one = 1;
u8 *pb;
u16 *pw;
u24 *pt;
u32 *pl;

u8 fb(u8 x) { return (u8)(x + 0x21); }
u16 fw(u16 x) { return x + 0x2101; }
u24 ft(u24 x) { return x + 0x210101; }
u32 fl(u32 x) { return x + 0x21010101UL; }
u8 retb(void) { return db; }
u8 retbn(void) { return (u8)dw; }
u16 retwn(void) { return (u16)dl; }
u24 retk(void) { return 0xFEDCBA; }
u24 rett(void) { return dt; }
u24 rettn(void) { return (u24)dl; }
u24 rettmp(u24 t) { return t + dt; }
u32 retl(void) { return dl; }

void calls(u8 b, u16 w, u24 t, u32 l)
{
    gb += fb(b); gw += fw(w); gt += ft(t); gl += fl(l);
    r0 = gb; r1 = gw; r2 = gt; r3 = gl;
    gb -= fb(b); gw -= fw(w); gt -= ft(t); gl -= fl(l);
    r4 = gb; r5 = gw; r6 = gt; r7 = gl;
    gb |= fb(b); gw |= fw(w); gt |= ft(t); gl |= fl(l);
    r8 = gb; r9 = gw; r10 = gt; r11 = gl;
    gb ^= fb(b); gw ^= fw(w); gt ^= ft(t); gl ^= fl(l);
    r12 = gb; r13 = gw; r14 = gt; r15 = gl;
    gb &= fb(b); gw &= fw(w); gt &= ft(t); gl &= fl(l);
    r16 = gb; r17 = gw; r18 = gt; r19 = gl;
    *pb = fb(b); *pw = fw(w); *pt = ft(t); *pl = fl(l);
    r20 = gb; r21 = gw; r22 = gt; r23 = gl;
    /* temporaries into globals and through pointers */
    gb -= (u8)(b + db); gw ^= w + dw; gt += t + dt; gl &= l + dl;
    r24 = gb; r25 = gw; r26 = gt; r27 = gl;
    gb &= (u8)(b + db); gw = (u16)(t + dt); gt -= t + dt; gl |= l + dl;
    r28 = gb; r29 = gw; r30 = gt; r31 = gl;
    gb ^= (u8)(b + db); gt ^= t + dt; gl ^= l + dl;
    r32 = gb; r33 = (u16)gt; r34 = gt; r35 = gl;
    gb = (u8)(t + dt); gt |= t + dt; *pl = l + dl;
    r36 = gb; r37 = gw; r38 = gt; r39 = gl;
    gt &= t + dt;
    r40 = gt;
    *pt = t + dt; r41 = gt;
    gt = t + dt; r42 = gt;
    gt = (u24)(l + dl); r43 = gt;
}

u8 mb = 0xFF; s8 sb = -100;
u16 mw = 0xFFFF; i16 sw = -30000;
u24 mt = 0xFFFFFF;
u32 ml = 0xFFFFFFFFUL; i32 sl = -200000000L;

void muls(u8 b, s8 c, u16 w, i16 v, u24 t, u32 l, i32 k)
{
    mb *= b; sb *= c; mw *= w; sw *= v; mt *= t; ml *= l; sl *= k;
    r44 = mb; r45 = (u8)sb; r46 = mw; r47 = (u16)sw; r48 = mt; r49 = ml; r50 = (u32)sl;
    mb = 0xFE; sb = -128; mw = 0xFFFE; sw = -32767; ml = 0xFFFFFFFEUL; sl = -2000000001L;
    mb /= b; sb /= c; mw /= w; sw /= v; ml /= l; sl /= k;
    r51 = mb; r52 = (u8)sb; r53 = mw; r54 = (u16)sw; r55 = ml; r56 = (u32)sl;
    mb = 0xFE; sb = -127; mw = 0xFFFE; sw = -32767; ml = 0xFFFFFFFEUL; sl = -2000000001L;
    mb %= b; sb %= c; mw %= w; sw %= v; ml %= l; sl %= k;
    r57 = mb; r58 = (u8)sb; r59 = mw; r60 = (u16)sw; r61 = ml; r62 = (u32)sl;
}

void main(void)
{
    /* written here, so that none is taken for a constant */
    if (one) { pb = &gb; pw = &gw; pt = &gt; pl = &gl; }
    else { pb = &xb; pw = &xw; pt = &xt; pl = &xl; }
    db = 0x1F; dw = 0x0101; dt = 0x010101; dl = 0x01010101UL;
    calls(0xE0, 0xDEFF, 0xDEFFFF, 0xDEFFFFFFUL);
    r63 = retb(); r64 = retbn(); r65 = retwn(); r66 = retk(); r67 = rett();
    r68 = rettn(); r69 = rettmp(0xFEFEFF); r70 = retl();
    muls(7, -3, 300, 7, 0x000101, 70000UL, -7L);
}
