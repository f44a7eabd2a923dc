/* expect n0=1 n1=0 l0=1 l1=0 l2=1 g0=1 g1=0 e0=1 e1=0 c0=1 c1=0 c2=1 c3=0 w0=20 w1=3 b0=1 b1=0 */
/* Pointers compared with addresses: a RAM pointer with an element's
   address (!=, <, >=, ==, as values and as branches), a const pointer with
   a table's address and one past it, a loop that walks to an end address,
   and a 1-byte pointer into a small buffer of the access bank. */
unsigned char buffer[30];
unsigned char a[10];
const unsigned char table[8] = {1, 2, 3, 4, 5, 6, 7, 8};
unsigned char small[4];
volatile unsigned char n0, n1, l0, l1, l2, g0, g1, e0, e1, c0, c1, c2, c3, w0, w1, b0, b1;
unsigned char *volatile r;
unsigned char *volatile p;
const unsigned char *volatile q;
unsigned char *s;

unsigned char walk(unsigned char *from)
{
    unsigned char n = 0;
    while (from != buffer + 20) {
        from++;
        n++;
    }
    return n;
}

unsigned char steps(const unsigned char *t)
{
    unsigned char n = 0;
    while (t < &table[3])
        t++, n++;
    return n;
}

void main(void)
{
    r = buffer + 19;
    n0 = r != buffer + 20;
    n1 = r != buffer + 19;
    p = &a[3];
    l0 = p < &a[5];
    l1 = p < &a[3];
    l2 = p >= a;
    g0 = p >= &a[3];
    g1 = p >= &a[4];
    if (p == a + 3)
        e0 = 1;
    if (p == a)
        e1 = 1;
    q = table;
    c0 = q == table;
    c1 = q == table + 1;
    if (q != table + 1)
        c2 = 1;
    if (q != table)
        c3 = 1;
    w0 = walk(buffer);
    w1 = steps(table);
    s = small;
    s++;
    b0 = s == &small[1];
    b1 = s == small;
}
