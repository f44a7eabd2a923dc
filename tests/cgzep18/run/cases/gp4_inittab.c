/* expect r0=14 r1=9 r2=22 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A structure whose member is a table of function pointers taking
   structure pointers, given by its initial value (a global and a const
   one), called at constant and variable indexes. The calls through the
   members reach the functions of the initial value. */
struct node { int x; };
int add1(struct node *n) { return n->x + 1; }
int dbl(struct node *n) { return n->x * 2; }
int neg(struct node *n) { return -n->x; }

struct ops { unsigned char k; int (*tab[3])(struct node *); };
struct ops ops = { 3, { add1, dbl, neg } };
const struct ops cops = { 2, { dbl, add1, neg } };

struct node nd = { 7 };
volatile int r0, r1, r2;
volatile unsigned char one = 1, two = 2;

int call(const struct ops *o, unsigned char i, struct node *n) { return o->tab[i](n); }

void main(void)
{
    r0 = ops.tab[1](&nd);                          /* 14 */
    r1 = ops.tab[0](&nd) + call(&ops, two, &nd) + 8;   /* 8 - 7 + 8 */
    r2 = cops.tab[0](&nd) + call(&cops, one, &nd); /* 14 + 8 */
}
