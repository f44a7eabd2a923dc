/* expect r0=6 r1=7 r2=8 r3=21 r4=22 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Calls with a pointer argument through a pointer that reaches more than
   one function (an element of an initialised table of function pointers,
   a member table of a const structure, a variable set to one of two), the
   callees writing through their parameter: whichever is called, it finds
   the object passed. */
struct node {
    int x;
};
void inc(struct node *n) { n->x++; }
void twice(struct node *n) { n->x *= 2; }

struct ops {
    unsigned char k;
    void (*tab[2])(struct node *);
};
const struct ops cops = {2, {inc, twice}};
void (*const tab[2])(struct node *) = {twice, inc};
void (*fp)(struct node *);
volatile unsigned char one = 1, zero = 0;
volatile int r0, r1, r2, r3, r4;

static int run(unsigned char i)
{
    struct node n;
    n.x = 10;
    cops.tab[i](&n);
    tab[i](&n);
    return n.x;
}

void main(void)
{
    struct node n;
    n.x = 3;
    cops.tab[one](&n);
    r0 = n.x;
    cops.tab[one - 1](&n);
    r1 = n.x;
    fp = one ? inc : twice;
    fp(&n);
    r2 = n.x;
    r3 = run(one);
    r4 = run(zero);
}
