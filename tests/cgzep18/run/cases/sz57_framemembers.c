/* expect bad=0 first=255 checks=40 total=8 far1=32767 far2=-32768 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Members reached through a pointer parameter (on the frame where the
   stack model puts it there): the first member and later ones, bytes,
   words and longs of both signednesses, read, written, added to in place,
   incremented and compared, with values that carry across bytes. A
   walk along a list rewrites its pointer from a member; the
   volatile record's members are each read once; the records frs fill more
   than a bank, so a pointer to them needs two bytes. */
struct rec {
    unsigned char u;
    signed char s;
    int w;
    unsigned int uw;
    long l;
    unsigned char tail[3];
    int last;
};
struct node {
    int v;
    struct node *next;
};
struct rec r1, r2;
volatile struct rec vr;
struct node n3 = {-7, 0}, n2 = {0x7fff, &n3}, n1 = {-0x7ff0, &n2};
volatile unsigned char bad, first = 255;
volatile unsigned char checks;
volatile int total;
volatile unsigned char pad[250];
struct rec frs[20];
volatile int far1, far2;

static void check(unsigned char id, long got, long want)
{
    checks++;
    if (got != want) {
        bad++;
        if (first == 255)
            first = id;
    }
}

void set(struct rec *p, unsigned char u, signed char s, int w, long l)
{
    p->u = u;
    p->s = s;
    p->w = w;
    p->uw = (unsigned int)w;
    p->l = l;
    p->tail[2] = u;
    p->last = w;
}

void bump(struct rec *p, int by)
{
    p->u++;
    p->s--;
    p->w += by;
    p->uw += (unsigned int)by;
    p->l += by;
    p->tail[2] += (unsigned char)by;
    p->last = p->w - by;
}

long sum(struct rec *p)
{
    return p->u + p->s + p->w + (long)p->uw + p->l + p->tail[2] + p->last;
}

unsigned char classify(struct rec *p)
{
    unsigned char c = 0;
    if (p->l > 10000)
        c |= 1;
    if (p->w < -1)
        c |= 2;
    if (p->u == 0xff)
        c |= 4;
    if (p->s < 0)
        c |= 8;
    return c;
}

void vbump(volatile struct rec *p)
{
    p->u += 3;
    p->w++;
    p->l -= 2;
}

int walk(struct node *n)
{
    int t = 0;
    while (n) {
        t += n->v;
        n = n->next;
    }
    return t;
}

void farset(struct rec *p, int w)
{
    p->w = w;
    p->last = w + 1;
}

void main(void)
{
    set(&r1, 0xff, -1, 0x7fff, 0x7fffffffL);
    check(1, r1.u, 0xff);
    check(2, r1.s, -1);
    check(3, r1.w, 0x7fff);
    check(4, r1.l, 0x7fffffffL);
    check(5, classify(&r1), 1 | 4 | 8);
    bump(&r1, 1);
    check(6, r1.u, 0);
    check(7, r1.s, -2);
    check(8, r1.w, -0x7fff - 1);
    check(9, r1.uw, 0x8000);
    check(10, r1.l, -0x7fffffffL - 1);
    check(11, r1.tail[2], 0);
    check(12, r1.last, 0x7fff);
    check(13, classify(&r1), 2 | 8);
    set(&r2, 0x7f, 0x7f, 0xff, 0xffffL);
    bump(&r2, 0x101);
    check(14, r2.u, 0x80);
    check(15, r2.s, 0x7e);
    check(16, r2.w, 0x200);
    check(17, r2.uw, 0x200);
    check(18, r2.l, 0x10100L);
    check(19, r2.tail[2], 0x80);
    check(20, r2.last, 0xff);
    check(21, sum(&r2), 0x80 + 0x7e + 0x200 + 0x200 + 0x10100L + 0x80 + 0xff);
    check(22, classify(&r2), 1);
    set(&r2, 0, 0, 0, 0);
    check(23, sum(&r2), 0);
    check(24, classify(&r2), 0);
    bump(&r2, -1);
    check(25, r2.u, 1);
    check(26, r2.s, -1);
    check(27, r2.w, -1);
    check(28, r2.uw, 0xffff);
    check(29, r2.l, -1);
    check(30, r2.tail[2], 0xff);
    check(31, r2.last, 0);
    check(32, classify(&r2), 8);
    vr.u = 0x7d;
    vr.s = -128;
    vr.w = -3;
    vr.l = 10003;
    vbump(&vr);
    check(33, vr.u, 0x80);
    check(34, vr.w, -2);
    check(35, vr.l, 10001);
    check(36, walk(&n1), -0x7ff0 + 0x7fff - 7);
    check(37, walk(&n3), -7);
    check(38, walk(0), 0);
    total = walk(&n1);
    farset(&frs[19], 0x7ffe);
    check(39, frs[19].w, 0x7ffe);
    check(40, frs[19].last, 0x7fff);
    far1 = frs[19].last;
    farset(&frs[19], -0x7fff);
    far2 = frs[19].w - 1;
}
