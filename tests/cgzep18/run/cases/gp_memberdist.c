/* expect r0=17 r1=17 r2=7 r3=12 r4=23 r5=0x5678 r6=0x5678 r7=0x1234 r8=0x1234 r9=11 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Distances of nested members reached through pointers of other types
   (char, long, int, const, through a RAM and a const structure and a
   parameter), and a word read through a byte pointer plus a constant,
   of RAM and of const data. */
struct in { char a; int b; long c; };
struct out { int x; struct in i; struct in j[40]; };
struct out s;
const struct out cs = {1};
struct out *ps;
const struct out *pcs, *pq;
unsigned char buf[300];
unsigned char *u;
const unsigned char cb[300] = {1, 2, 3, 4, 0x34, 0x12};
const unsigned char *cu;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;
int dd(struct out *p) { return (char *)&p->j[2].c - (char *)&p->i.b; }
int rd(unsigned char *v) { return *(int *)(v + 4); }
int rdc(const unsigned char *v) { return *(const int *)(v + 4); }

void main(void)
{
    ps = &s;
    pcs = &cs;
    r0 = (char *)&ps->j[1].b - (char *)ps;
    r1 = (const char *)&pcs->j[1].c - (const char *)&pcs->i;
    r2 = (long *)&ps->j[3].c - (long *)&ps->i.c;
    r3 = (const int *)&pcs->j[2].b - (const int *)&cs.x;
    r4 = dd(ps);
    u = buf;
    buf[4] = 0x78;
    buf[5] = 0x56;
    r5 = *(int *)(u + 4);
    r6 = rd(u);
    cu = cb;
    r7 = *(const int *)(cu + 4);
    r8 = rdc(cu);
    pq = ps;
    r9 = (const char *)&pq->j[1] - (char *)&ps->i.c;
}
