/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r0=22 r1=5 r2=1 r3=0 r4=32 r5=9 r6=41 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Function pointers of 3 bytes (the code above 64 KiB) as structure
   members: set to a function's address through a structure pointer and
   at a variable index, called through a structure pointer (a function
   without and one with an argument and a value), through an element at
   a variable index and through a global, compared with a function's
   address, copied with the structure. */
struct job {
    unsigned char n;
    void (*run)(void);
    unsigned char (*get)(unsigned char);
};
struct job jj, jt[3];
void (*gp)(void);
volatile unsigned char cnt;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6;
volatile unsigned char one = 1, two = 2;

void tick(void) { cnt++; }
void tock(void) { cnt += 10; }
unsigned char inc(unsigned char x) { return x + 1; }
unsigned char dbl(unsigned char x) { return x * 2; }

void runj(struct job *j) { j->run(); }
unsigned char getj(struct job *j, unsigned char v) { return j->get(v); }
unsigned char is_tick(struct job *j) { return j->run == tick; }
void set_tock(struct job *j) { j->run = tock; j->get = dbl; }

void main(void)
{
    cnt = 0;
    jj.run = tick;
    set_tock(&jj);
    jt[one].run = tick;
    jt[two].run = tick;
    gp = jj.run;
    runj(&jj);
    runj(&jt[one]);
    gp();
    jt[two].run();
    r0 = cnt;                       /* 10 + 1 + 10 + 1 */
    jj.get = inc;
    r1 = getj(&jj, 4);
    r2 = is_tick(&jt[one]);
    r3 = is_tick(&jj);
    set_tock(&jt[one]);
    jt[2] = jt[one];
    jt[2].run();
    r4 = cnt;                       /* 22 + 10 */
    r5 = getj(&jt[2], 4) + 1;
    jt[0].get = inc;
    r6 = jt[0].get(40);
}
