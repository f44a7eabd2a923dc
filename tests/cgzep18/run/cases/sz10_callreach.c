/* interrupts high=997 */
/* expect r0=136 r1=36 r2=3 r3=148 r4=1 */
/* Calls between the functions of the program, laid out together after
   the start-up code: main's calls to far1 lie on both sides of the short
   call's forward reach (2046 bytes) behind pad's 1894 bytes, so some
   become short and the rest keep the long form; near1, just behind pad,
   is reached by short calls; far1's calls to early, laid out after it,
   are short. The interrupt's call leaves its own psect. */
volatile int r0, r1, r2, r3, r4;
volatile unsigned char k;
volatile unsigned char ticks;
int acc;

void bump(void)
{
    ticks++;
}

void __interrupt(high_priority) isr(void)
{
    bump();
}

void early(int x)
{
    acc += x;
}

/* 1894 bytes of nop that run once. */
void pad(void)
{
    asm("rept 947");
    asm("nop");
    asm("endm");
}

int far1(int x)
{
    early(x);
    early(x);
    early(x);
    early(x);
    return x * 2 + k;
}

int near1(int x)
{
    return x + 1;
}

void main(void)
{
    int s = 0;
    asm("bsf intcon,7,c");
    early(0);
    pad();
    s += far1(1); s += far1(2); s += far1(3); s += far1(4);
    s += far1(5); s += far1(6); s += far1(7); s += far1(8);
    r0 = s + near1(63);
    r1 = near1(35);
    r2 = near1(far1(1));
    r3 = acc;
    while (ticks == 0)
        ;
    asm("bcf intcon,7,c");
    r4 = ticks != 0;
}
