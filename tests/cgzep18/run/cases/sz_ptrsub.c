/* expect r0=-1 r1=1 r2=32767 r3=-32767 r4=9 r5=32300 r6=-32767 r7=33023 r8=9 r9=2 r10=-252 r11=-2 r12=-29400 r13=4 r14=252 r15=-127 r16=127 */
/* A variable less a value read through a pointer, and the other way
   round, stored at once: bytes and words, signed and unsigned, with the
   borrow out of the low byte, members past the first, through a pointer
   parameter, and as a routine's argument. */
struct rec { int a, b; unsigned char c, d; long l; };
struct rec g = { 300, -2, 5, 250, 70000 };
int words[3] = { 0x0100, -32768, 1 };
unsigned char bytes[2] = { 1, 255 };
volatile int r0, r1, r2, r3, r4, r5, r6, r10, r11;
volatile unsigned int r7;
volatile unsigned char r8, r9;
volatile long r12;
volatile unsigned char r13, r14;
volatile signed char r15, r16;
signed char sbytes[1];
volatile int v = 0x00FF, w = -1;

int delta(struct rec *p, int e) { return e - p->b; }
int rdelta(struct rec *p, int e) { return p->a - e; }
unsigned char bdelta(struct rec *p, unsigned char e) { return e - p->d; }
unsigned char rbdelta(struct rec *p, unsigned char e) { return p->c - e; }
long wide(struct rec *p, int e) { return (long)p->a * (e - p->b); }
void bsub(unsigned char *p, unsigned char u) { r13 = u - *p; r14 = *p - u; }
void sbsub(signed char *p, signed char s) { r15 = s - *p; r16 = *p - s; }

void main(void)
{
    int *q = &words[0];
    int x = v, y = w;
    unsigned char u = 3;
    r0 = x - *q;
    r1 = *q - x;
    q++;
    r2 = y - *q;
    r3 = *q - y;
    r4 = delta(&g, 7);
    r5 = rdelta(&g, -32000);
    r6 = delta(&g, 32767);
    r7 = (unsigned int)x - (unsigned int)*q;
    r8 = bdelta(&g, u);
    r9 = rbdelta(&g, u);
    r10 = u - bytes[1];
    r11 = bytes[0] - u;
    r12 = wide(&g, -100);
    bsub(&bytes[1], 3);
    sbytes[0] = -128;
    sbsub(&sbytes[0], 1);
}
