/* warnings allowed */
/* expect tr0=249 tr1=57 tr2=61572 tr3=4228 tr4=4027057154 tr5=268960770 tr6=252 tr7=8456 tr8=4227989760 tr9=16810048 tr10=4027057154 tr11=16810048 tr12=268960770 tr13=537921540 tr14=4278222912 tr15=4290781200 tr16=4202512 tr17=252 tr18=28 */
/* options --std=c99 */
/* options --std=c99 --stack=reentrant */
/* options --std=c99 --stack=hybrid */
/* options --std=c99 --opt=space */
/* A right shift stored into a variable of the other signedness: the
   shift's own type says whether the sign comes in, not the destination's
   (bytes by a constant, words, longs and 64-bit values by a variable and by
   a constant, globals and frame values). */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
typedef long long i64; typedef unsigned long long u64;
volatile u32 tr15, tr16, tr17, tr18;
volatile u32 tr0, tr1, tr2, tr3, tr4, tr5, tr6, tr7, tr8, tr9, tr10, tr11, tr12, tr13, tr14;
u8 ub = 0xE4; i8 sb = -28;
u16 uw = 0x8421; i16 sw = -31711;
u32 ul = 0x80402011UL; i32 sl = -2143281135L;
u8 ub2 = 0xE4; i16 sw2 = -31711; u32 ul2 = 0x80402011UL;
u64 uq = 0x8040201008040201ULL; i64 sq = -0x7FBFDFEFF7FBFDFFLL;
u64 uq2 = 0x8040201008040201ULL;
volatile u8 n = 3;
void locals(u64 a, i64 b, u8 c, i8 d)
{
    a = (u64)((i64)a >> 9);   tr15 = (u32)(a >> 32);
    b = (i64)((u64)b >> 9);   tr16 = (u32)((u64)b >> 32);
    c = (u8)((i8)c >> 3);     tr17 = c;
    d = (i8)((u8)d >> 3);     tr18 = (u32)(i32)d;
}
void main(void)
{
    u8 k = n;
    locals(uq, sq, ub, sb);
    ub = (u8)((i8)ub >> 2);          tr0 = ub;
    sb = (i8)((u8)sb >> 2);          tr1 = (u32)(i32)sb;
    uw = (u16)((i16)uw >> k);        tr2 = uw;
    sw = (i16)((u16)sw >> k);        tr3 = (u32)(i32)sw;
    ul = (u32)((i32)ul >> k);        tr4 = ul;
    sl = (i32)((u32)sl >> k);        tr5 = (u32)sl;
    ub2 = (u8)((i8)ub2 >> k);        tr6 = ub2;
    sw2 = (i16)((u16)sw2 >> 2);      tr7 = (u32)(i32)sw2;
    ul2 = (u32)((i32)ul2 >> 5);      tr8 = ul2;
    uq = (u64)((i64)uq >> k);       tr9 = (u32)uq; tr10 = (u32)(uq >> 32);
    sq = (i64)((u64)sq >> k);       tr11 = (u32)sq; tr12 = (u32)((u64)sq >> 32);
    uq2 = (u64)((i64)uq2 >> 7);     tr13 = (u32)uq2; tr14 = (u32)(uq2 >> 32);
}
