/* expect r0=38 r1=-1100 r2=1948893 r3=-36984441 r4=241 r5=-400 r6=1245183 r7=268435455 r8=48 r9=-140 r10=1590049 r11=231451016 r12=53 r13=2232 r14=524288 r15=3 */
/* options --stack=reentrant */
/* options --stack=compiled */
/* x op= y with x a global and y an auto or parameter on the software
   stack, for + - & | ^ and 1 to 4 bytes (a carry or borrow crossing every
   byte); random seed 231 stopped with 712 at a global's += of such a
   byte. */
typedef unsigned char u8;
typedef int i16;
typedef unsigned short long u24;
typedef long i32;
volatile u8 r0, r4, r8, r12;
volatile i16 r1, r5, r9, r13;
volatile u24 r2, r6, r10, r14;
volatile i32 r3, r7, r11, r15;
u8 gb = 0xF0;
i16 gw = 1000;
u24 gt = 0x12FFFF;
i32 gl = 0x0FFFFFFFL;
volatile i16 seven = 7;

void step(u8 b, i16 w, u24 t, i32 l)
{
    u8 lb = (u8)(b + 1);
    i16 lw = (i16)(w * 3);
    u24 lt = t;
    i32 ll = l;
    i32 l2 = l + 3;
    gb += lb;
    gw += lw;
    gt += lt;
    gl += ll;
    r0 = gb; r1 = gw; r2 = gt; r3 = gl;
    gb -= b;
    gw -= w;
    gt -= lt;
    gl -= l;
    r4 = gb; r5 = gw; r6 = gt; r7 = gl;
    gb &= lb;
    gw |= w;
    gt ^= t;
    gl &= ll;
    r8 = gb; r9 = gw; r10 = gt; r11 = gl;
    gb |= b;
    gw ^= lw;
    gt &= lt;
    gl |= ll;
    gl ^= l2;
    r12 = gb; r13 = gw; r14 = gt; r15 = gl;
}

void main(void)
{
    step(0x35, seven * -100, 0x0ABCDE, -0x12345678L);
}
