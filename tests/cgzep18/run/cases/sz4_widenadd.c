/* expect h0=10312 h1=55048 h2=37456 h3=16766 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* A signed or unsigned int added to or subtracted from a long, directly
   and through a pointer to a member: the upper bytes take the int's sign
   or zeros with the carry, across every byte boundary and both signs.
   Each checksum is h = 31h + each half. */
struct acc { unsigned char pad; unsigned long u; long s; };
struct acc accs[2];
unsigned long gu;
long gs;
const unsigned long starts[] = { 0x00000000UL, 0x0000FFFFUL, 0x00010000UL, 0x7FFFFFFFUL, 0x80000000UL, 0xFFFF0000UL, 0xFFFFFFFFUL };
const int es[] = { 0, 1, -1, 0x7FFF, -0x8000, 0x1234, -0x00FF };
volatile unsigned int h0, h1, h2, h3;

unsigned int mixl(unsigned int h, unsigned long v)
{
    h = h * 31u + (unsigned int)v;
    return h * 31u + (unsigned int)(v >> 16);
}

void addp(struct acc *p, int e)
{
    p->u += e;
}

void subp(struct acc *p, int e)
{
    p->u -= e;
}

void addpu(struct acc *p, unsigned int e)
{
    p->u += e;
}

void subpu(struct acc *p, unsigned int e)
{
    p->u -= e;
}

/* Signed longs kept in range: x += e and x -= e with |x| < 2^30. */
void adds(struct acc *p, int e)
{
    p->s += e;
    gs -= e;
}

void main(void)
{
    unsigned char i, j;
    for (i = 0; i < sizeof starts / sizeof starts[0]; i++) {
        for (j = 0; j < sizeof es / sizeof es[0]; j++) {
            int e = es[j];
            unsigned int ue = (unsigned int)e;
            accs[1].u = starts[i];
            addp(&accs[1], e);
            h0 = mixl(h0, accs[1].u);
            accs[1].u = starts[i];
            subp(&accs[1], e);
            h0 = mixl(h0, accs[1].u);
            accs[0].u = starts[i];
            addpu(&accs[0], ue);
            h1 = mixl(h1, accs[0].u);
            accs[0].u = starts[i];
            subpu(&accs[0], ue);
            h1 = mixl(h1, accs[0].u);
            gu = starts[i];
            gu += e;
            h2 = mixl(h2, gu);
            gu = starts[i];
            gu -= e;
            h2 = mixl(h2, gu);
            gu = starts[i];
            gu += ue;
            h2 = mixl(h2, gu);
            gu = starts[i];
            gu -= ue;
            h2 = mixl(h2, gu);
            accs[1].s = (long)(starts[i] >> 2) - 0x20000000L;
            gs = accs[1].s;
            adds(&accs[1], e);
            h3 = mixl(h3, (unsigned long)accs[1].s);
            h3 = mixl(h3, (unsigned long)gs);
        }
    }
}
