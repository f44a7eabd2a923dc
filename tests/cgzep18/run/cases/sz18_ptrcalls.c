/* expect r0=6 r1=0x2a r2=0x3b r3=0x72 r4=7 r5=0x39 r6=0x3c */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Calls through pointers with no arguments next to calls passing a byte
   in W: a member of a structure through a 1-byte pointer, an element of a
   table at a variable index, a pointer variable. The byte calls show W
   still holds the argument when the target starts; the others show the
   target runs. */
struct task { void (*run)(void); unsigned int period; unsigned int due; };
struct btask { void (*take)(unsigned char); unsigned char k; };

volatile unsigned char r0, r1, r2, r4, r5, r6;
volatile unsigned int r3;
unsigned char hits, last;
unsigned int sum;

void one(void) { hits++; }
void two(void) { hits += 2; }
void keep(unsigned char v) { last = v; sum += v; }
void keep2(unsigned char v) { last = v ^ 0x30; sum += 2 * v; }

struct task tasks[3] = { { one, 5, 0 }, { two, 3, 1 }, { one, 1, 0 } };
struct btask btasks[2] = { { keep, 0x2a }, { keep2, 0x0b } };
void (*const table[3])(void) = { one, two, one };
void (*btable[2])(unsigned char) = { keep, keep2 };
void (*pv)(void);
void (*pb)(unsigned char);

void runall(unsigned int now)
{
    unsigned char i;
    struct task *t;
    for (i = 0; i < 3; i++) {
        t = &tasks[i];
        if ((int)(now - t->due) >= 0) {
            t->due += t->period;
            (*t->run)();
        }
    }
}

void runb(struct btask *b)
{
    b->take(b->k);
}

void main(void)
{
    unsigned char i;
    unsigned int now;
    pv = two;
    pb = keep2;
    hits = 0;
    for (now = 0; now < 3; now++)
        runall(now);
    r0 = hits;                          /* the due tasks: 1 + 1, 2 + 1, 1 */
    runb(&btasks[0]);
    r1 = last;                          /* 0x2a */
    runb(&btasks[1]);
    r2 = last;                          /* 0x0b ^ 0x30 */
    hits = 0;
    for (i = 0; i < 3; i++)
        table[i]();
        pv();
    r4 = hits + 1;                      /* 1 + 2 + 1 + 2 + 1 */
    for (i = 0; i < 2; i++)
        btable[i](0x08 + i);
    r5 = last;                          /* 0x09 ^ 0x30 */
    pb(0x0c);
    r6 = last;                          /* 0x0c ^ 0x30 */
    r3 = sum;                           /* 0x2a + 2*0x0b + 0x08 + 2*0x09 + 2*0x0c */
}
