/* expect r0=0x2BA6 r1=0x22A5 r2=0xFFCC r3=0xCC r4=0xFFCB r5=0xCB */
/* options --stack=compiled */
/* options --stack=reentrant */
/* An integer narrowed after a conversion at least as wide reads its
   source's low bytes: the ?: of char values (int by promotion) stored in a
   char through a pointer, signed bytes of program memory and RAM at the
   sign boundary, and chains of widenings and narrowings. */
typedef unsigned int U16;
typedef int S16;
typedef unsigned long U32;
typedef long S32;
static const signed char stab[8] = { -128, -1, 0, 1, 127, -2, 64, -65 };
static const unsigned char utab[8] = { 0xFF, 0x80, 0x7F, 0x00, 0x01, 0xFE, 0x40, 0xC1 };
signed char sram[8] = { -3, 90, -90, 3, -128, 127, 0, -1 };
signed char sout[16];
unsigned char uout[16];
volatile unsigned char n = 5;
volatile S16 wide = -0x1234;
volatile S32 lwide = 0x7654A9CBl;
volatile U16 r0, r1, r2, r3, r4, r5;

void main(void)
{
    unsigned char i, o = 0, p = 0;
    U16 acc = 0, acc2 = 0;
    for (i = 0; i < 8; i++) {
        /* a ?: of int values stored in a char, through a pointer */
        sout[o++] = i + 1 < n ? stab[i] : '=';
        sout[o++] = i + 2 < n ? sram[i] : -7;
        uout[p++] = i < n ? utab[i] : 0x9C;
        uout[p++] = (unsigned char)(i & 1 ? (S16)stab[i] : (S16)(S32)sram[i]);
    }
    for (i = 0; i < 16; i++) {
        acc = (U16)(acc * 5 + (U16)(S16)sout[i]);
        acc2 = (U16)(acc2 * 7 + uout[i]);
    }
    r0 = acc;
    r1 = acc2;
    /* narrowings of narrowings and widenings */
    r2 = (U16)(S16)(signed char)(S32)wide;
    r3 = (U16)(unsigned char)(S16)(S32)(signed char)wide;
    r4 = (U16)(S16)(S32)(signed char)(U16)lwide;
    r5 = (U16)(unsigned char)(U32)(S16)lwide;
}
