/* expect r0=14 r1=35 r2=4 r3=0x1e r4=0x0400 r5=37 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Calls through a function pointer member of an element of an array of
   structures at a variable index: in bank 0 and past it, the member first
   and after a byte, a byte argument in W computed after the pointer, a
   result in an expression, and a call with a 4-byte argument just
   before. The pointers come from initializers and from stores. */
struct job0 { void (*run)(void); unsigned char n; };
struct job1 { unsigned char n; void (*run)(void); };
struct calc { unsigned char k; unsigned char (*get)(unsigned char); };

volatile unsigned char hits;
volatile unsigned char r0, r1, r2, r5;
volatile unsigned int r3, r4;
volatile unsigned char two = 2, one = 1, ten = 10;
unsigned long acc;

void tick(void) { hits++; }
void tick4(void) { hits += 4; }
unsigned char inc3(unsigned char x) { return x + 3; }
unsigned char dbl(unsigned char x) { return x + x; }
void eat(unsigned long w) { acc += w; }

struct job0 near0[2] = { { tick, 1 }, { tick4, 2 } };
struct job1 near1[2] = { { 1, tick }, { 2, tick4 } };
struct calc nearc[2] = { { 1, inc3 }, { 2, dbl } };
struct job0 far0[90];
struct job1 far1[90];
struct calc farc[90];

void main(void)
{
    unsigned char i, j;
    void (*f)(void);
    hits = 0;
    for (i = 0; i < two; i++) {
        eat(0x01000001ul);
        near0[i].run();
        f = near0[i].run;
        far1[i + 1].run = f;
        far1[i + 1].run();
    }
    near1[one].run();
    r0 = hits;                                        /* 1 + 1 + 4 + 4 + 4 */
    r1 = hits + nearc[one].get(ten) + 1;              /* 14 + 20 + 1 */
    hits = 0;
    far0[3].run = tick;
    (*near0[one - 1].run)();
    eat(0x02000010ul);
    (*far0[one + 2].run)();
    r2 = hits + one + one;                            /* 2 + 2 */
    farc[80].get = inc3;
    farc[80].k = 7;
    j = 80;
    r3 = farc[j].get(ten + one) * 2 + farc[j].k + one - 1; /* 28 + 7 */
    r3 = r3 - 5;
    r4 = (unsigned int)(acc >> 16);                   /* 2 * 0x01000001 + 0x02000010 */
    r5 = nearc[one - 1].get(nearc[one].get(ten)) + farc[j].get(11); /* 23 + 14 */
}
