/* expect r0=0xEF75 r1=0x3AEC r2=0x0 r3=0xB r4=0xE1761D11 r5=0x1908ABF0 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* A word member read through a pointer, of program memory or of RAM,
   added to or subtracted from a direct word whose result feeds a further
   operation: carries and borrows across the bytes, the sign of a
   difference, members of 0 and 2 bytes' offset. */
typedef unsigned int U16;
typedef int S16;
typedef unsigned long U32;
typedef long S32;
struct pt { U16 adc; S16 tenths; };
static const struct pt curve[5] = { { 100, 1250 }, { 0xFFFF, -1 }, { 0x8000, -32767 - 1 }, { 1, 32767 }, { 0x00FF, 0x0100 } };
struct pt ram[5] = { { 7, -7 }, { 0xFF00, 0x00FF }, { 0x0001, -2 }, { 0x7FFF, 1 }, { 0x8001, -0x7FFF } };
volatile U16 xs[4] = { 0x8001, 0, 0xFFFF, 0x00FF };
volatile U16 r0, r1, r2, r3;
volatile U32 r4, r5;

/* a word member of program memory or RAM next to a direct word, the
   result an operand of a further operation */
U16 fprog(const struct pt *p, U16 a)
{
    return (U16)((U16)(a - p->adc) * 3u) ^ (U16)((U16)(p->adc + a) >> 1) ^ (U16)((U16)(a + (U16)p->tenths) * 5u) ^
           (U16)((S16)(a - (U16)p->tenths) < 0);
}
U32 lprog(const struct pt *p, U16 a)
{
    return ((U32)(U16)(a - p->adc) << 3) ^ ((U32)(U16)(p->adc + a) << 17) ^ (U32)(S32)(S16)(a - (U16)p->tenths);
}
U32 lram(struct pt *p, U16 a)
{
    return ((U32)(U16)(a - p->adc) << 3) ^ ((U32)(U16)(p->adc + a) << 17) ^ (U32)(S32)(S16)(a - (U16)p->tenths);
}
U16 fram(struct pt *p, U16 a)
{
    return (U16)((U16)(a - p->adc) * 3u) ^ (U16)((U16)(p->adc + a) >> 1) ^ (U16)((U16)(a + (U16)p->tenths) * 5u) ^
           (U16)((S16)(a - (U16)p->tenths) < 0);
}

void main(void)
{
    unsigned char i, j;
    U16 acc = 0, acc2 = 0;
    U32 lacc = 0, lacc2 = 0;
    for (i = 0; i < 5; i++)
        for (j = 0; j < 4; j++) {
            acc = (U16)(acc * 7 + fprog(&curve[i], xs[j]));
            acc2 = (U16)(acc2 * 11 + fram(&ram[i], xs[j]));
            lacc = (lacc << 1 | lacc >> 31) ^ lprog(&curve[i], xs[j]);
            lacc2 = (lacc2 << 1 | lacc2 >> 31) ^ lram(&ram[i], xs[j]);
        }
    r0 = acc;
    r1 = acc2;
    r2 = fprog(&curve[2], 0x8000);
    r3 = fram(&ram[4], 0x8001);
    r4 = lacc;
    r5 = lacc2;
}
