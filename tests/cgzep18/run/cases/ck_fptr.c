/* expect r0=3 r1=7 r2=8 r3=0x1334 r4=0x12345679 r5=2 r6=9 r7=2 r8=12 */
/* Calls through function pointers: void, a byte argument in W and a byte
   result, 2- and 4-byte results, a result in a condition and in a bigger
   expression, the pointer as a structure's first member, and tables of
   pointers in RAM and in program memory at a variable index. */
volatile unsigned char r0, r1, r2, r5, r6, r7, r8;
volatile unsigned int r3;
volatile unsigned long r4;
volatile unsigned char sel = 1, five = 5;
unsigned char cnt;

void bump(void) { cnt++; }
void bump2(void) { cnt += 2; }
unsigned char add1(unsigned char x) { return x + 1; }
unsigned char add2(unsigned char x) { return x + 2; }
unsigned int wid(unsigned int a) { return a + 0x100; }
unsigned long lng(unsigned long a) { return a + 1; }

struct job {
    void (*run)(void);
    unsigned char weight;
};
struct job jobs[2];

void (*vf)(void);
unsigned char (*bf)(unsigned char);
unsigned int (*wf)(unsigned int);
unsigned long (*lf)(unsigned long);

void (*const ctab[])(void) = {bump, bump2};
unsigned char (*rtab[2])(unsigned char);

void runjob(struct job *j) { (*j->run)(); }

void main(void)
{
    unsigned char j;
    vf = sel ? bump2 : bump;
    vf();
    vf = bump;
    (*vf)();
    r0 = cnt;                       /* 2 + 1 */
    bf = sel ? add2 : add1;
    r1 = bf(five);                  /* 7 */
    r2 = (*bf)(r1) - 1;             /* 8 */
    wf = wid;
    r3 = wf(0x1234) + 0x0;
    lf = lng;
    r4 = lf(0x12345678);
    r5 = 0;
    if (bf(0) == 2)
        r5 = 2;
    jobs[0].run = bump;
    jobs[1].run = bump2;
    cnt = 0;
    runjob(&jobs[1]);
    runjob(&jobs[0]);
    r6 = cnt + (*bf)(4);            /* 3 + 6 */
    cnt = 0;
    ctab[sel]();
    r7 = cnt;                       /* 2 */
    rtab[0] = add2;
    rtab[1] = add1;
    j = sel - 1;
    r8 = rtab[sel](r7) + rtab[j](7); /* 3 + 9 */
}
