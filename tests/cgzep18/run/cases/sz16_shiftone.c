/* expect u8l1_0=0x2 u8l1_1=0xa4 u8l1_2=0x43 u8l1_3=0xff u8l2_0=0x4
   u8l2_1=0xa6 u8l2_2=0xc3 u8l2_3=0xff u8r1_0=0x40 u8r1_1=0x25 u8r1_2=0xe3
   u8r1_3=0xff u8r2_0=0x20 u8r2_1=0x65 u8r2_2=0xd3 u8r2_3=0xff s8r1_0=-64
   s8r1_1=-91 s8r1_2=-29 s8r1_3=-1 u16l1_0=0x2 u16l1_1=0xa55b u16l1_2=0x8f0f
   u16l1_3=0x81fe u16l2_0=0x4 u16l2_1=0xa559 u16l2_2=0xf0f u16l2_3=0x83fc
   u16r1_0=0x4000 u16r1_1=0x255a u16r1_2=0x2f0f u16r1_3=0x807f
   u16r2_0=0x2000 u16r2_1=0x655a u16r2_2=0x1f0f u16r2_3=0x803f
   s16r1_0=-16384 s16r1_1=-23206 s16r1_2=12047 s16r1_3=-32641 s16r2_0=-8192
   s16r2_1=23204 s16r2_2=7951 s16r2_3=-32705 u32l1_0=0x2 u32l1_1=0xa55a3cc2
   u32l1_2=0x81fe01fe u32l1_3=0xff0001fd u32r1_0=0x40000000
   u32r1_1=0x255a3cc3 u32r1_2=0x807f807f u32r1_3=0x3fc0007e
   s32r1_0=-1073741824 s32r1_1=-1520812861 s32r1_2=-2139127681
   s32r1_3=1069547646 gw_1=0x6004 gb_1=0x7f gb_2=0x8d gs_1=1 */
/* Shifts by 1 and 2 of an operand where it lies into a temporary, by
   size and signedness: the edge bits that leave or come in, the sign. */
unsigned char u8l1(unsigned char a, unsigned char b) { return (unsigned char)((a << 1) ^ b); }
/* The suffix is the operand pair that main passes, and the expect list at the top uses the same
   names, so a rename has to be made in both places. */
volatile unsigned char u8l1_0;
volatile unsigned char u8l1_1;
volatile unsigned char u8l1_2;
volatile unsigned char u8l1_3;
/* The byte is promoted to int, so the bits shifted out survive above bit 7 until the outer cast
   drops them: 0xff << 2 is 0x3fc, xor 0x5a gives 0x3a6, stored as 0xa6. */
unsigned char u8l2(unsigned char a, unsigned char b) { return (unsigned char)((a << 2) ^ b); }
volatile unsigned char u8l2_0;
volatile unsigned char u8l2_1;
volatile unsigned char u8l2_2;
volatile unsigned char u8l2_3;
/* An unsigned byte widens with zeros, so 0 enters at bit 7: 0x81 >> 1 is 0x40. */
unsigned char u8r1(unsigned char a, unsigned char b) { return (unsigned char)((a >> 1) ^ b); }
volatile unsigned char u8r1_0;
volatile unsigned char u8r1_1;
volatile unsigned char u8r1_2;
volatile unsigned char u8r1_3;
unsigned char u8r2(unsigned char a, unsigned char b) { return (unsigned char)((a >> 2) ^ b); }
volatile unsigned char u8r2_0;
volatile unsigned char u8r2_1;
volatile unsigned char u8r2_2;
volatile unsigned char u8r2_3;
/* The expected values need a right shift that copies the sign: -127 >> 1 is -64, where the same
   bits in u8r1 give 0x40. */
signed char s8r1(signed char a, signed char b) { return (signed char)((a >> 1) ^ b); }
volatile signed char s8r1_0;
volatile signed char s8r1_1;
volatile signed char s8r1_2;
volatile signed char s8r1_3;
/* No cast is needed because int is 16 bits wide here: 0x8001 << 1 loses its top bit and leaves 2. */
unsigned int u16l1(unsigned int a, unsigned int b) { return (a << 1) ^ b; }
volatile unsigned int u16l1_0;
volatile unsigned int u16l1_1;
volatile unsigned int u16l1_2;
volatile unsigned int u16l1_3;
unsigned int u16l2(unsigned int a, unsigned int b) { return (a << 2) ^ b; }
volatile unsigned int u16l2_0;
volatile unsigned int u16l2_1;
volatile unsigned int u16l2_2;
volatile unsigned int u16l2_3;
/* Bit 8 has to cross into bit 7 of the low byte: 0xffff >> 1 is 0x7fff, and xor 0x5aa5 gives
   0x255a. */
unsigned int u16r1(unsigned int a, unsigned int b) { return (a >> 1) ^ b; }
volatile unsigned int u16r1_0;
volatile unsigned int u16r1_1;
volatile unsigned int u16r1_2;
volatile unsigned int u16r1_3;
unsigned int u16r2(unsigned int a, unsigned int b) { return (a >> 2) ^ b; }
volatile unsigned int u16r2_0;
volatile unsigned int u16r2_1;
volatile unsigned int u16r2_2;
volatile unsigned int u16r2_3;
int s16r1(int a, int b) { return (a >> 1) ^ b; }
volatile int s16r1_0;
volatile int s16r1_1;
volatile int s16r1_2;
volatile int s16r1_3;
/* This one adds b where its neighbours xor it, so -1 and 23205 give 23204 and not -23206. The
   operands used in main keep the sum within int. */
int s16r2(int a, int b) { return (a >> 2) + b; }
volatile int s16r2_0;
volatile int s16r2_1;
volatile int s16r2_2;
volatile int s16r2_3;
unsigned long u32l1(unsigned long a, unsigned long b) { return (a << 1) ^ b; }
volatile unsigned long u32l1_0;
volatile unsigned long u32l1_1;
volatile unsigned long u32l1_2;
volatile unsigned long u32l1_3;
/* Bit 16 must arrive in bit 15 of the low word: 0x00ff00ff >> 1 is 0x007f807f. */
unsigned long u32r1(unsigned long a, unsigned long b) { return (a >> 1) ^ b; }
volatile unsigned long u32r1_0;
volatile unsigned long u32r1_1;
volatile unsigned long u32r1_2;
volatile unsigned long u32r1_3;
long s32r1(long a, long b) { return (a >> 1) ^ b; }
volatile long s32r1_0;
volatile long s32r1_1;
volatile long s32r1_2;
volatile long s32r1_3;
/* These operands are volatile, so each mention in an expression is a separate read from memory. */
volatile unsigned int gw = 0xC001;
volatile unsigned char gb = 0x9F;
volatile signed char gs = -3;
volatile unsigned int gw_1;
volatile unsigned char gb_1, gb_2;
volatile signed char gs_1;
/* Each width gets four operand pairs: edge bits set with b zero, which shows the bare shift; all
   ones; a single bit next to the top; and a last pair that is zero for bytes but crosses byte
   boundaries for wider types. */
void main(void)
{
    u8l1_0 = u8l1(0x81U, 0x0U);
    u8l1_1 = u8l1(0xffU, 0x5aU);
    u8l1_2 = u8l1(0x40U, 0xc3U);
    /* Shifting zero must bring in no stray bit, so b comes back unchanged as 0xff. */
    u8l1_3 = u8l1(0x0U, 0xffU);
    u8l2_0 = u8l2(0x81U, 0x0U);
    u8l2_1 = u8l2(0xffU, 0x5aU);
    u8l2_2 = u8l2(0x40U, 0xc3U);
    u8l2_3 = u8l2(0x0U, 0xffU);
    u8r1_0 = u8r1(0x81U, 0x0U);
    u8r1_1 = u8r1(0xffU, 0x5aU);
    u8r1_2 = u8r1(0x40U, 0xc3U);
    u8r1_3 = u8r1(0x0U, 0xffU);
    u8r2_0 = u8r2(0x81U, 0x0U);
    u8r2_1 = u8r2(0xffU, 0x5aU);
    u8r2_2 = u8r2(0x40U, 0xc3U);
    u8r2_3 = u8r2(0x0U, 0xffU);
    /* The signed calls pass the same bit patterns as the unsigned ones, written in decimal: -127
       is 0x81, 90 is 0x5a and -61 is 0xc3. */
    s8r1_0 = s8r1(-127, 0);
    s8r1_1 = s8r1(-1, 90);
    s8r1_2 = s8r1(64, -61);
    s8r1_3 = s8r1(0, -1);
    u16l1_0 = u16l1(0x8001U, 0x0U);
    u16l1_1 = u16l1(0xffffU, 0x5aa5U);
    u16l1_2 = u16l1(0x4000U, 0xf0fU);
    /* Bit 7 carries into the high byte: 0xff << 1 is 0x1fe, and xor 0x8000 gives 0x81fe. */
    u16l1_3 = u16l1(0xffU, 0x8000U);
    u16l2_0 = u16l2(0x8001U, 0x0U);
    u16l2_1 = u16l2(0xffffU, 0x5aa5U);
    u16l2_2 = u16l2(0x4000U, 0xf0fU);
    u16l2_3 = u16l2(0xffU, 0x8000U);
    u16r1_0 = u16r1(0x8001U, 0x0U);
    u16r1_1 = u16r1(0xffffU, 0x5aa5U);
    u16r1_2 = u16r1(0x4000U, 0xf0fU);
    u16r1_3 = u16r1(0xffU, 0x8000U);
    u16r2_0 = u16r2(0x8001U, 0x0U);
    u16r2_1 = u16r2(0xffffU, 0x5aa5U);
    u16r2_2 = u16r2(0x4000U, 0xf0fU);
    u16r2_3 = u16r2(0xffU, 0x8000U);
    s16r1_0 = s16r1(-32767, 0);
    s16r1_1 = s16r1(-1, 23205);
    s16r1_2 = s16r1(16384, 3855);
    s16r1_3 = s16r1(255, -32768);
    s16r2_0 = s16r2(-32767, 0);
    s16r2_1 = s16r2(-1, 23205);
    s16r2_2 = s16r2(16384, 3855);
    s16r2_3 = s16r2(255, -32768);
    u32l1_0 = u32l1(0x80000001UL, 0x0UL);
    u32l1_1 = u32l1(0xffffffffUL, 0x5aa5c33cUL);
    u32l1_2 = u32l1(0xff00ffUL, 0x80000000UL);
    u32l1_3 = u32l1(0x7f8000feUL, 0x1UL);
    u32r1_0 = u32r1(0x80000001UL, 0x0UL);
    u32r1_1 = u32r1(0xffffffffUL, 0x5aa5c33cUL);
    u32r1_2 = u32r1(0xff00ffUL, 0x80000000UL);
    u32r1_3 = u32r1(0x7f8000feUL, 0x1UL);
    s32r1_0 = s32r1(-2147483647L, 0L);
    s32r1_1 = s32r1(-1L, 1520812860L);
    /* The minimum long is written as a subtraction because 2147483648 does not fit a 32-bit long. */
    s32r1_2 = s32r1(16711935L, (-2147483647L - 1));
    s32r1_3 = s32r1(2139095294L, 1L);
    /* The left shift drops both top bits of 0xC001 and leaves 0x0004, the right shift gives
       0x6000, and together they make 0x6004. */
    gw_1 = (gw << 2) | (gw >> 1);
    /* The inner cast cuts 0x27c to 0x7c before the or with 0x27, giving 0x7f. */
    gb_1 = (unsigned char)((gb >> 2) | (unsigned char)(gb << 2));
    /* 0x4f plus 0x3e is 0x8d, with a carry from bit 3 into bit 4 that an or would not produce. */
    gb_2 = (unsigned char)((gb >> 1) + (unsigned char)(gb << 1));
    /* The shift rounds down, so -3 >> 1 is -2 and the result is 1; a division by 2 would give -1
       and a result of 2. */
    gs_1 = (signed char)((gs >> 1) - gs);
}
