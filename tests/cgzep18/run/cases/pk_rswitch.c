/* expect k0=30 k1=70 k2=1 v0=2 v1=3 v2=9 l0=5 l1=6 t0=11 t1=12 t2=13 */
/* options --stack=reentrant */
/* Switches on computed values in reentrant functions: a byte, an int and
   a long member through a pointer (case values past the low byte too), an
   element at an index held on the frame, and the argument the address of
   an element. */
struct item {
    unsigned char k;
    int v;
    long l;
};
struct item items[3] = {{3, 5, 100000}, {7, -300, -1}, {9, 0x1234, 65536}};
const unsigned char table[4] = {4, 0, 2, 9};
volatile unsigned char k0, k1, k2, v0, v1, v2, l0, l1, t0, t1, t2;

unsigned char bykey(struct item *p)
{
    switch (p->k) {
    case 3:
        return 30;
    case 7:
        return 70;
    default:
        return 1;
    }
}

unsigned char byvalue(struct item *p)
{
    switch (p->v) {
    case 5:
        return 2;
    case -300:
        return 3;
    case 0x1234:
        return 9;
    }
    return 0;
}

unsigned char bylong(struct item *p)
{
    switch (p->l) {
    case 100000:
        return 5;
    case 65536:
        return 6;
    }
    return 0;
}

unsigned char bytable(unsigned char i)
{
    unsigned char j = i + 1;
    switch (table[j]) {
    case 0:
        return 11;
    case 2:
        return 12;
    case 9:
        return 13;
    }
    return 0;
}

void main(void)
{
    k0 = bykey(&items[0]);
    k1 = bykey(&items[1]);
    k2 = bykey(&items[2]);
    v0 = byvalue(items);
    v1 = byvalue(&items[1]);
    v2 = byvalue(&items[2]);
    l0 = bylong(items);
    l1 = bylong(&items[2]);
    t0 = bytable(0);
    t1 = bytable(1);
    t2 = bytable(2);
}
