/* expect r0=42 r1=17 r2=0x1234 r3=3 r4=9 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An auto set only through its address, passed to a callee (a plain
   pointer, a structure's member, a byte and a long), then read after
   the call: the read is of what the callee stored, and no warning of an
   auto read before it is set may come. */
volatile int r0, r1;
volatile unsigned long r2;
volatile unsigned char r3, r4;
volatile unsigned char seven = 7;

struct pair { unsigned char lo, hi; };

void get(int *p) { *p = 42; }
void getb(unsigned char *p, unsigned char v) { *p = v + 2; }
void getl(unsigned long *p) { *p = 0x1234; }
void fill(struct pair *s) { s->lo = 3; s->hi = 6; }

int one(void) { int v; get(&v); return v; }
int two(void) { int v; unsigned char b; getb(&b, seven + 8); v = b; return v; }
unsigned long three(void) { unsigned long l; getl(&l); return l; }

void main(void)
{
    struct pair s;
    unsigned char k;
    r0 = one();
    r1 = two();
    r2 = three();
    fill(&s);
    r3 = s.lo;
    getb(&k, seven);
    r4 = k;
}
