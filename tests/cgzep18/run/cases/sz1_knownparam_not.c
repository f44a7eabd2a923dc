/* expect r0=11 r1=22 r2=5 r3=9 r4=0x31 r5=0x42 r6=7 r7=3 r8=0x2C r9=12 r10=0x47 r11=0x10 r12=0x72 r13=3 r14=-33 */
/* warnings allowed */
/* Pointer parameters that are not one object's address at every call: two
   callers with different objects, a function also called through a
   pointer set at run time or by its initial value, a parameter stepped or
   set again in the body between two member accesses, one whose address
   the body takes, one passed on to another function, and autos of main and
   of another function. (A read through the pointer to an auto draws a
   warning that the auto may be unset.) */
struct pt {
    unsigned char x, y;
};
static struct pt a = {1, 2}, b = {3, 4};
struct pt row[3] = {{5, 6}, {7, 8}, {9, 10}};

volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;
volatile int r14;

unsigned char sumxy(struct pt *p) { return p->x + p->y; }

void bump(struct pt *p) { p->x += 0x30; }
void (*hook)(struct pt *);
void twice(struct pt *p) { p->y *= 2; }
void (*op)(struct pt *) = twice;

unsigned char stepped(struct pt *p)
{
    unsigned char v = p->x;
    p++;
    return v + p->x;
}

unsigned char reset(struct pt *p)
{
    unsigned char v = p->y;
    p = &b;
    return v + p->y;
}

void repoint(struct pt **pp, struct pt *to) { *pp = to; }

unsigned char viaaddr(struct pt *p)
{
    unsigned char v = p->x;
    repoint(&p, &a);
    return v + p->x;
}

unsigned char inner(struct pt *p) { return p->y * 3; }
unsigned char outer(struct pt *p) { return inner(p) + p->x; }

struct pt2 {
    int gain;
    unsigned char n;
};

unsigned char next(unsigned int *v)
{
    if (*v >= 0x0D00)
        return 0;
    *v = *v * 3 + 1;
    return 1;
}

void scale(struct pt2 *p, signed char k)
{
    p->gain = p->gain * k - 1;
    p->n++;
}

int local(void)
{
    struct pt2 loc;
    signed char k;
    loc.gain = 1;
    loc.n = 0;
    for (k = 2; k <= 4; k++)
        scale(&loc, -k);
    r13 = loc.n;
    return loc.gain;
}

void main(void)
{
    int i;
    a.x = 5;
    a.y = 6;
    r0 = sumxy(&a);
    b.x = 10;
    b.y = 12;
    r1 = sumxy(&b);
    hook = bump;
    bump(&a);
    hook(&b);
    r4 = a.x - 4;
    r5 = b.x + 0x08;
    r2 = stepped(row) - 7;
    r3 = reset(&a) - 9;
    r6 = viaaddr(&b) - 104;
    r7 = outer(&a) - 68;
    r8 = a.x - 9;
    r9 = row[0].x + row[0].y + 1;
    twice(&a);
    op(&row[0]);
    r10 = a.y + 0x3B;
    r11 = row[0].y + 4;
    i = 0;
    {
        unsigned int lv = 1;
        while (next(&lv))
            i++;
        r12 = lv + i - 0x2600 - 7;
    }
    r14 = local();
}
