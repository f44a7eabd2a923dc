/* expect r0=3 r1=12 r2=5 r3=10 r4=0x699e r5=21 r6=2 r8=0x537d */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Calls through a function pointer member of a structure reached through
   a pointer: the member first and after a byte, structures in bank 0 (a
   1-byte pointer) and past it (a 2-byte pointer), a call with a 4-byte
   argument just before each, and a member returning a value used in an
   expression. The counter
   shows the callee ran; the members are read into pointers too. */
struct job0 { void (*run)(void); unsigned char n; };
struct job1 { unsigned char n; void (*run)(void); };
struct calc { unsigned char k; unsigned char (*get)(unsigned char); };

volatile unsigned char hits;
volatile unsigned char r0, r1, r2, r3, r5, r6, r7;
volatile unsigned int r4, r8;
volatile unsigned char two = 2, one = 1;
unsigned long acc;

void tick(void) { hits++; }
void tick4(void) { hits += 4; }
unsigned char inc3(unsigned char x) { return x + 3; }

/* Eats a 4-byte argument: the slot it shares with the pointer below is
   written just before the call through the pointer. */
void eat(unsigned long w) { acc += w; }

struct job0 near0[2] = { { tick, 1 }, { tick4, 2 } };
struct job1 near1[2] = { { 1, tick }, { 2, tick4 } };
struct calc nearc[2] = { { 1, inc3 }, { 2, inc3 } };
struct job0 far0[60];
struct job1 far1[60];
struct calc farc[60];

void (*saved0)(void), (*saved1)(void), (*saved2)(void);

void run0(struct job0 *j) { eat(0x11223344ul); (*j->run)(); eat(0x11223344ul); saved0 = j->run; }
void run1(struct job1 *j) { eat(0x55667788ul); j->run(); eat(0x55667788ul); saved1 = j->run; }
unsigned char calc1(struct calc *c, unsigned char v) { eat(0x01020304ul); return c->get(v) + c->k; }
void farrun0(struct job0 *j) { eat(0xfffffffful); (*j->run)(); eat(0xfffffffful); saved2 = j->run; }
void farrun1(struct job1 *j) { eat(0x80000001ul); j->run(); }
unsigned char farcalc(struct calc *c, unsigned char v) { eat(0x7f7f7f7ful); return (unsigned char)(c->get(v) * 2) + c->k; }

void main(void)
{
    hits = 0;
    run0(&near0[0]);
    run0(&near0[0]);
    run0(&near0[0]);
    r0 = hits;                                  /* 3 */
    hits = 0;
    run1(&near1[1]);
    run1(&near1[1]);
    run1(&near1[0]);
    run1(&near1[0]);
    run1(&near1[0]);
    run1(&near1[0]);
    r1 = hits;                                  /* 8 + 4 */
    hits = 0;
    saved0();
    saved1();
    r6 = hits;                                  /* 1 + 1 */
    r2 = calc1(&nearc[1], 3) - calc1(&nearc[0], 4) + 4; /* (6 + 2) - (7 + 1) + 4 */
    r2 = r2 + 1;                                /* 5 */
    far0[59].run = tick4;
    far0[3].run = tick;
    far1[58].run = tick;
    far1[2].run = tick4;
    farc[57].get = inc3;
    farc[57].k = 5;
    hits = 0;
    farrun0(&far0[59]);
    farrun0(&far0[3]);
    farrun1(&far1[58]);
    farrun1(&far1[2]);
    saved2();
    r3 = hits - 1;                              /* 10 + 1 - 1 */
    r4 = (unsigned int)(acc >> 16);             /* the sum of eat's arguments */
    r5 = farcalc(&farc[57], 5);                 /* (8*2)+5 */
    r8 = (unsigned int)acc;
}
