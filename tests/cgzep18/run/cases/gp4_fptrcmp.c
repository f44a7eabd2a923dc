/* expect r0=1 r1=0 r2=13 r3=2 r4=1 r5=0 r6=1 r7=11 r8=3 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Function pointers compared with a function's address: a member through
   a structure pointer (j->run == tick), a member of a global and of an
   element at a variable index, a plain global pointer; == and != as
   values and in conditions, each way round, both outcomes. */
struct job { unsigned char n; void (*run)(void); };
struct job jj, jt[3];
void (*gp)(void);
volatile unsigned char cnt;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7, r8;
volatile unsigned char one = 1;

void tick(void) { cnt++; }
void tock(void) { cnt += 10; }

unsigned char is_tick(struct job *j) { return j->run == tick; }
unsigned char br_tick(struct job *j) { if (j->run == tick) return 5; return 6; }
unsigned char ne_tick(struct job *j) { if (tick != j->run) return 7; return 8; }
unsigned char g_is(void) { return gp == tick; }
unsigned char m_is(void) { return jj.run != tock; }
unsigned char e_is(unsigned char i) { return jt[i].run == tock; }

/* Runs the job unless it is the tick. */
void run_unless_tick(struct job *j)
{
    if (j->run != tick)
        j->run();
}

void main(void)
{
    jj.run = tick;
    r0 = is_tick(&jj);
    jj.run = tock;
    r1 = is_tick(&jj);
    r2 = br_tick(&jj) + ne_tick(&jj);       /* 6 + 7 */
    jj.run = tick;
    r3 = br_tick(&jj) - ne_tick(&jj) + 5;   /* 5 - 8 + 5 */
    gp = tick;
    r4 = g_is();
    jj.run = tock;
    r5 = m_is();
    jt[one].run = tock;
    jt[2].run = tick;
    r6 = e_is(one) + e_is(2);
    cnt = 0;
    run_unless_tick(&jt[one]);
    run_unless_tick(&jt[2]);
    jj.run = tick;
    run_unless_tick(&jj);
    jt[0].run = tick;
    jt[0].run();
    r7 = cnt;
    r8 = (jt[2].run == tick) + (jt[one].run == tock) + (jj.run == jt[2].run);
}
