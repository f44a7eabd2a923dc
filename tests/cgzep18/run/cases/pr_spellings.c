/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=313 r1=120 r2=177 r3=1970 r4=1100 r5=2 */
/* The pointer facts across spellings and writes: a struct pointer loaded
   by movff for its first member and by an add for the others, members
   written through it between reads, a pointer to a pointer written
   through, a pointer that points at itself, const bytes read around
   writes through a pointer, and functions whose last act leaves a carry. */
struct rec {
    unsigned char a;
    unsigned char b;
    int w;
    unsigned char c;
};
static const unsigned char tab[6] = {5, 250, 0, 255, 17, 128};
struct rec ra = {1, 2, 300, 4}, rb = {255, 0, -1, 128};
unsigned char buf[4] = {9, 8, 7, 6};
volatile int r0, r1, r2, r3, r4, r5;

int mix(struct rec *p)
{
    int t;
    t = p->a;
    p->b += p->a;
    t += p->b;
    p->a = p->c;
    t += p->w;
    p->c = (unsigned char)(p->a + 1);
    t += p->a;
    p->w -= t;
    t += p->c;
    return t;
}

unsigned char *slot;

int redirect(unsigned char **pp, unsigned char *to)
{
    int t;
    unsigned char *q;
    q = *pp;
    t = *q;
    *pp = to;
    q = *pp;
    t += *q;
    q[1] = 77;
    t += *q + slot[1];
    return t;
}

int table(unsigned char *p, unsigned char i)
{
    int t;
    t = tab[i];
    *p = tab[i + 1];
    t += tab[i + 2];
    p[1] = tab[i];
    t += tab[i + 3] + *p + p[1];
    return t;
}

unsigned char carry_out(unsigned char x, unsigned char y)
{
    unsigned char s = x + y;
    return s < x;
}

int selfish(void)
{
    unsigned char *p;
    p = (unsigned char *)&p;
    *p = (unsigned char)(*p + 1);
    return p == (unsigned char *)&p ? 1 : 2;
}

void main(void)
{
    int t;
    r0 = mix(&ra);
    t = mix(&rb);
    r1 = t + ra.w + rb.w;
    slot = buf;
    t = redirect(&slot, buf + 2);
    r2 = t + buf[3];
    t = table(buf, 0);
    t += table(buf + 1, 2) * 3;
    r3 = t + buf[1];
    r4 = carry_out(200, 55) * 10 + carry_out(200, 56) * 100 + carry_out(0, 0) + carry_out(255, 255) * 1000;
    r5 = selfish();
}
