/* expect r0=21 r1=0x0F0E r2=9 r3=-3 r4=0x50 */
/* options --stack=reentrant */
/* A pointer parameter every call sets to one object's address, in frames
   on the software stack: members read and written through it in a loop,
   with a call between that changes the object by name, and a recursive
   function that passes its own parameter on; an auto's address, which
   differs from frame to frame. */
struct cell {
    unsigned char n;
    int w;
    signed char s;
};
static struct cell c1 = {0, 0x0F00, -3};

volatile unsigned char r0, r2;
volatile int r1;
volatile signed char r3;
volatile unsigned char r4;

void nudge(void) { c1.w += 0x0E; }

unsigned char fill(struct cell *p, unsigned char k)
{
    unsigned char i;
    for (i = 0; i < k; i++)
        p->n += i;
    nudge();
    p->w |= p->n & 1;
    return p->n;
}

unsigned char depth(struct cell *p, unsigned char k)
{
    if (k == 0)
        return p->n;
    return depth(p, k - 1) - 1;
}

void times16(unsigned char *v) { *v <<= 4; }

void main(void)
{
    unsigned char lv = 5;
    times16(&lv);
    r4 = lv;
    r0 = fill(&c1, 7);
    r1 = c1.w - 1;
    r2 = depth(&c1, 12);
    r3 = c1.s;
}
