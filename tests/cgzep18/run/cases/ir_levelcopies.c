/* expect r0=22 r1=2 r3=-14 r4=-2 r6=8571 r7=3 r8=26784 r9=-2727 r10=-3
   r11=-2320 r12=230769230 r13=10 r14=345294336 r15=-117647058 r16=-14 r17=359738368 */
/* routines ___abmod ___aldiv ___almod ___awdiv ___awmod
   ___lbdiv ___lldiv ___lmul ___lwdiv
   ___wmul i2___abmod i2___aldiv i2___almod i2___awdiv i2___awmod
   i2___lbdiv i2___lldiv
   i2___lmul i2___lwdiv i2___wmul */
/* Division, remainder and product of every size in main and in the
   high-priority interrupt (but the byte product, which is in line): each
   level runs its own copy of a run-time routine, with labels, parameters
   and scratch bytes of its own, in every stack model: a routine whose
   assembly names its bytes is copied, never made reentrant (the copies'
   advisories are expected). */
/* warnings allowed */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
volatile unsigned char ca = 200, cb = 9;
volatile signed char sa = -100, sb = 7;
volatile unsigned int ua = 60000u, ub = 7;
volatile int ia = -30000, ib = 11;
volatile unsigned long la = 3000000000ul, lb = 13;
volatile long ma = -2000000000l, mb = 17;
volatile unsigned char r0, r1;
volatile signed char r3, r4;
volatile unsigned int r6, r7, r8;
volatile int r9, r10, r11;
volatile unsigned long r12, r13, r14;
volatile long r15, r16, r17;
volatile unsigned char i0, i1;
volatile signed char i3, i4;
volatile unsigned int i6, i7, i8;
volatile int i9, i10, i11;
volatile unsigned long i12, i13, i14;
volatile long i15, i16, i17;

void interrupt isr(void)
{
    i0 = ca / cb; i1 = ca % cb;
    i3 = sa / sb; i4 = sa % sb;
    i6 = ua / ub; i7 = ua % ub; i8 = ua * ub;
    i9 = ia / ib; i10 = ia % ib; i11 = ia * ib;
    i12 = la / lb; i13 = la % lb; i14 = la * lb;
    i15 = ma / mb; i16 = ma % mb; i17 = ma * mb;
}

void main(void)
{
    r0 = ca / cb; r1 = ca % cb;
    r3 = sa / sb; r4 = sa % sb;
    r6 = ua / ub; r7 = ua % ub; r8 = ua * ub;
    r9 = ia / ib; r10 = ia % ib; r11 = ia * ib;
    r12 = la / lb; r13 = la % lb; r14 = la * lb;
    r15 = ma / mb; r16 = ma % mb; r17 = ma * mb;
}
