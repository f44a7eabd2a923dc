/* expect sum=38216 psum=60176 lsum=23787 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Bit-fields as operands: of + - * / % & | ^ << >>, beside another field,
   in a compare whose value is used, as a call's argument, through a
   pointer (and stored into a field through another) and in a local
   structure; and compound assignments to fields with variable operands
   (+= -= *= /= %= &= |= ^= <<= >>=), directly, through a pointer and
   through a pointer that the statement steps. Each group folds its values
   into a sum (sum * 31 + value, 16 bits). */
struct s { unsigned int a : 3, b : 5; unsigned int c : 4, d : 4; unsigned int e : 7; };
struct s x, arr[3];
volatile unsigned int sum, psum, lsum;
volatile unsigned char y = 7, k = 3, one = 1;

void fold(unsigned int v) { sum = sum * 31 + v; }
void pfold(unsigned int v) { psum = psum * 31 + v; }
void lfold(unsigned int v) { lsum = lsum * 31 + v; }
unsigned int twice(unsigned int v) { return v + v; }

void direct(unsigned char i)
{
    x.a = i;
    x.b = i * 5 + 3;
    x.c = i + 9;
    x.d = 15 - i;
    x.e = i * 13;
    fold(x.a + 1);
    fold(x.b * y);
    fold(x.c << x.a);
    fold(x.b >> k);
    fold(x.e - y);
    fold(x.b / k);
    fold(x.e % y);
    fold((x.d < y) + 2);
    fold((x.a == x.c) * 4 + (x.b > x.e));
    fold(x.d & y);
    fold(x.c | x.a);
    fold(x.e ^ 0x55);
    fold(x.a + x.b + x.c + x.d + x.e);
    fold(twice(x.e));
    x.b += y;
    fold(x.b);
    x.c |= y;
    fold(x.c);
    x.e -= y;
    fold(x.e);
    x.d *= k;
    fold(x.d);
    x.e /= k;
    fold(x.e);
    x.b %= y;
    fold(x.b);
    x.c &= y;
    fold(x.c);
    x.a ^= y;
    fold(x.a);
    x.e <<= one;
    fold(x.e);
    x.d >>= one;
    fold(x.d);
    x.e += x.a;
    fold(x.e);
    fold(x.a + 16 * x.b);
}

void pointed(struct s *p, struct s *q, unsigned char i)
{
    p->a = i;
    p->b = 31 - i;
    q->e = i * 9;
    q->c = i;
    pfold(p->a * q->c);
    pfold(p->b + q->e);
    pfold(q->e - p->b);
    p->b += y;
    pfold(p->b);
    q->e ^= y;
    pfold(q->e);
    p->a *= k;
    pfold(p->a);
    q->c -= y;
    pfold(q->c);
    p->a = q->c;
    pfold(p->a);
    q->e = x.b;
    pfold(q->e);
}

void stepped(unsigned char i)
{
    struct s *p = arr;
    unsigned char n;
    for (n = 0; n < 3; n++) {
        arr[n].e = n * 40 + i;
        arr[n].b = n + i;
    }
    p->e += y;
    (p++)->b += y;
    (p++)->e *= k;
    p->b -= y;
    for (n = 0; n < 3; n++) {
        pfold(arr[n].e);
        pfold(arr[n].b);
    }
    pfold(p->b + p->e);
}

unsigned int local(unsigned char i)
{
    struct s l;
    unsigned int r;
    l.a = i;
    l.b = i + 20;
    l.e = 100 - i;
    l.c = i * 3;
    r = l.a + l.b * 2;
    lfold(r);
    lfold(l.e - l.b);
    lfold(l.c * y + l.a);
    l.b += y;
    lfold(l.b);
    l.e %= k;
    lfold(l.e);
    l.c <<= one;
    lfold(l.c);
    lfold((l.a < l.b) + (l.e >= y));
    return l.e + l.c;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 8; i++) {
        direct(i);
        pointed(&x, &arr[1], i);
        pointed(&arr[2], &arr[2], i);
        stepped(i);
        lfold(local(i));
    }
}
