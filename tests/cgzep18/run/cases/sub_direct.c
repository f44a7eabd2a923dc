/* expect r0=-9 r1=31 r2=0x0FFF r3=124 r4=0x0FFF r5=-25002 r6=15 r7=-9 r8=23 r9=-1 r10=0x80 r11=-150 r12=2000 */
/* A difference of two plain operands into a temporary that is then
   shifted or reused: subtracted at once, with the borrow carried through
   every byte, both for y - x and for -x + y; operands in other banks and
   members through a pointer too. */
int a, b;
unsigned int ua, ub;
unsigned char ca, cb;
long la, lb;
unsigned long ula, ulb;
static int avg;
int big[200];
struct pair { int x, y; } pr;
volatile int r11, r12;
volatile int r0, r1, r7, r8, r9;
volatile unsigned int r2, r4;
volatile unsigned char r3, r10;
volatile long r5;
volatile unsigned long r6;

int sh3(int x, int y)
{
    return (x - y) >> 3;
}

int mirror(int x, int y)
{
    return (-y + x) >> 3;
}

int pdiff(struct pair *p)
{
    return (p->x - p->y) >> 1;
}

int ema(int x)
{
    avg += (x - avg) >> 3;
    return avg;
}

void set(int x, int y, unsigned char p, unsigned char q, long m, long n)
{
    a = x;
    b = y;
    ua = (unsigned int)x;
    ub = (unsigned int)y;
    ca = p;
    cb = q;
    la = m;
    lb = n;
    ula = (unsigned long)m;
    ulb = (unsigned long)n;
}

void main(void)
{
    r0 = sh3(5, 70);
    r1 = sh3(0x100, 1);
    set(0, 1, 3, 10, 0x10000L, 1);
    r2 = (ua - ub) >> 4;
    r3 = (unsigned char)(ca - cb) >> 1;
    r4 = (unsigned int)((la - lb) >> 4);
    set(0, 0, 0x80, 0, -5, 100000L);
    r5 = (la - lb) >> 2;
    r10 = (unsigned char)(ca - cb);
    ula = 0;
    ulb = 1;
    r6 = (ula - ulb) >> 28;
    r7 = mirror(5, 70);
    avg = 0;
    ema(100);
    r8 = ema(100);
    avg = 0;
    r9 = ema(-1);
    big[3] = 100;
    big[150] = -200;
    r11 = (big[150] - big[3]) >> 1;
    pr.x = 1000;
    pr.y = -3000;
    r12 = pdiff(&pr);
}
