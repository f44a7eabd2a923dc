/* expect r0=1212 r1=1209 r2=0 r3=298 r4=55 r5=-250 r6=4300 r7=45 calls=2 */
/* The table pointer and FSR0 kept from one access to the next: const bytes
   compared and read with a call, a loop and a join between them, const
   words read in a loop, and members read through a pointer that changes,
   is stepped or is written through between two accesses. */
static const char line[] = "a  b-0x7F";
static const int steps[5] = {1, -2, 300, -32768, 32767};
struct acc {
    unsigned char n;
    int sum;
    long wide;
    unsigned char last;
};
struct acc pa = {3, 40, -5L, 7}, pb = {250, -1000, 70000L, 255};
struct acc *volatile pick;
volatile int r0, r1, r4, r5, r6, r7;
volatile long r2, r3;
volatile unsigned char calls;

static unsigned char bump(char c)
{
    calls++;
    return (unsigned char)(c + 1);
}

int scan(const char *s)
{
    int n = 0;
    while (*s == ' ' || *s == 'a') {
        n++;
        s++;
    }
    if (*s == 'b')
        n += 10;
    n += bump(*s);
    if (*s == 'b')
        n += 100;
    s++;
    if (*s == '-' && s[1] == '0' && (s[2] == 'x' || s[2] == 'X'))
        n += 1000;
    return n;
}

long total(unsigned char count)
{
    long t = 0;
    unsigned char i;
    for (i = 0; i < count; i++)
        t += steps[i];
    return t;
}

int walk(struct acc *p, struct acc *q)
{
    int t;
    p->sum += p->n;
    t = p->sum;
    t += p->last;
    p = q;
    t += p->sum;
    t += p->last;
    t += p->n;
    p->wide += t;
    p->last = p->n;
    t += p->last;
    pick = p;
    t += pick->n;
    return t;
}

void main(void)
{
    r0 = scan(line);
    r1 = scan(line + 3);
    r2 = total(0);
    r3 = total(5);
    r4 = walk(&pa, &pb);
    r5 = walk(&pb, &pb);
    r6 = (int)(pb.wide >> 4);
    r7 = pa.sum + calls;
}
