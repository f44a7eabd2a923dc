/* expect r0=0x48B4 r1=21 r2=0xFE r3=0xFF01 r4=0x807F r5=0xFD r6=0x0 r7=0x1 r8=0x8180 r9=0xC908 r10=0xFFFDFFB0 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* Members combined through one pointer (p->a op= p->b, the source member
   before and after the destination), and a word member next to a direct
   word, through 1-byte pointers (structures in bank 0) and 2-byte pointers
   (an array of 40 13-byte elements, some straddling a bank boundary):
   carries and borrows across the bytes, 1-, 2- and 4-byte members. */
typedef unsigned int U16;
typedef int S16;
typedef unsigned long U32;
struct near_rec { unsigned char b0; U16 w1; unsigned char b3; S16 w4; U32 l6; U16 w10; };
struct far_rec { unsigned char b0; U16 w1; unsigned char b3; S16 w4; U32 l6; U16 w10; unsigned char pad[3]; };

struct near_rec na = { 0xFF, 0x00FF, 0x80, -1, 0xFFFFFFFFul, 0xFFFF };
struct near_rec nb = { 0x01, 0xFFFF, 0x7F, 0x7FFF, 0x00010000ul, 0x0001 };
struct far_rec fr[40];

volatile U16 now = 0x4000;
volatile U16 r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;
volatile U32 r10;

/* Destination before and after the source, words and bytes, add and
   subtract: carries and borrows across the byte. */
void mix_near(struct near_rec *p)
{
    p->w1 += p->w10;
    p->w10 -= p->w1;
    p->b3 += p->b0;
    p->b0 -= p->b3;
    p->w4 += (S16)p->w1;
    p->l6 += p->l6;
}

U16 mix_far(struct far_rec *p)
{
    p->w10 += p->w1;
    p->w1 -= p->w10;
    p->b0 += p->b3;
    p->b3 -= p->b0;
    p->l6 += p->l6;
    return p->w1 ^ p->w10;
}

/* A word member next to a direct word: in a sign test and in sums. */
unsigned char due(struct far_rec *p)
{
    return (S16)(now - p->w10) >= 0;
}
U16 sums(struct near_rec *p, U16 x)
{
    return (U16)(x - p->w1) + (U16)(p->w10 + x) + (U16)(x + p->w1);
}

void main(void)
{
    unsigned char i;
    U16 acc = 0;
    unsigned char hits = 0;
    for (i = 0; i < 40; i++) {
        fr[i].b0 = (unsigned char)(i * 37);
        fr[i].w1 = (U16)(i * 0x0731u + 0x00F0u);
        fr[i].b3 = (unsigned char)(0xF0 + i);
        fr[i].w10 = (U16)(0xFF80u - i * 0x0411u);
        fr[i].l6 = 0x7FFF0000ul + i;
    }
    for (i = 0; i < 40; i++)
        acc = (U16)(acc * 3 + mix_far(&fr[i]));
    for (i = 0; i < 40; i++)
        hits += due(&fr[i]);
    mix_near(&na);
    mix_near(&nb);
    r0 = acc;
    r1 = hits;
    r2 = na.w1; r3 = na.w10; r4 = (U16)(na.b0 << 8 | na.b3); r5 = (U16)na.w4;
    r6 = nb.w1; r7 = nb.w10; r8 = (U16)(nb.b0 << 8 | nb.b3);
    r9 = (U16)(sums(&na, 0x1234) ^ sums(&nb, 0xFEDC));
    r10 = na.l6 ^ nb.l6 ^ fr[39].l6 ^ fr[0].l6;
}
