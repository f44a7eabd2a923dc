/* expect s1=5495 s2=-1499 s3=0x1C9 g=975 h=-5 k=-3 v=0x42 w=56 */
/* Table pointer and FSR reloads across calls: reads of members of const
   records through a pointer, the last record ending next to the end of
   the const data, with calls between that leave the pointers alone, that
   read another table, and that change the pointer or the pointed-to
   record. */
struct point {
    unsigned int adc;
    int tenths;
};
static const struct point curve[] = {
    {100, 1250}, {200, 850}, {350, -560}, {500, -380}, {0x1C9, 4321},
};
static const unsigned char steps[4] = {3, 1, 4, 1};
struct acc {
    int a, b;
    long c;
    int d;
};
struct acc one = {10, 20, 30, 40}, two = {-1, -2, -3, -4};
struct acc *cur;
volatile int s1, s2, s3, g, h, k;
volatile unsigned char v, w;

unsigned char twice(unsigned char x) { return (unsigned char)(x + x); }

unsigned char step(unsigned char i) { return steps[i & 3]; }

void swap_cur(void) { cur = cur == &one ? &two : &one; }

void bump(struct acc *p) { p->b += 5; }

int sum_curve(const struct point *p, unsigned char n)
{
    int s = 0;
    while (n--) {
        s += p->tenths;
        w = twice(w);
        s += (int)(p->adc / 100u);
        p++;
    }
    return s;
}

int last_pair(const struct point *p)
{
    unsigned int a = p->adc;
    unsigned char t = step(2);
    return (int)a + p->tenths - 4321 + t - 4;
}

int members(struct acc *p)
{
    int r = p->a;
    w = twice(w);
    r += p->b;
    bump(p);
    r += p->b;
    r += p->d;
    return r;
}

void main(void)
{
    w = 7;
    s1 = sum_curve(curve, 2) + sum_curve(curve + 2, 3) - 1;
    w = 7;
    s2 = sum_curve(curve + 2, 2) - 568 + 1;
    s3 = last_pair(&curve[4]);
    cur = &one;
    g = members(cur) * 10 + cur->b;
    swap_cur();
    h = cur->b + cur->a * -1 + (int)cur->c + 3 + cur->d;
    swap_cur();
    k = cur->d - cur->b - 18;
    v = 0x42;
}
