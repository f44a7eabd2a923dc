/* expect sum=13159 */
/* options --stack=reentrant */
/* Bit-fields of a structure on the software stack: stored from
   constants, variables and computed values, read back, compared with
   variables and constants and tested as conditions, the first byte and
   the next. */
struct s { unsigned a : 3, b : 5; unsigned c : 1, d : 6; };
volatile unsigned short sum;
const unsigned char tab[4] = {0xA5, 0x5A, 0xFF, 0x3C};
struct s zero;
struct o { unsigned a : 3, b : 4; } zo;
unsigned char gi;

unsigned char step(unsigned char k, unsigned char i)
{
    struct s l;
    unsigned char t, n;
    l = zero;
    l.a = k;
    gi = i;
    t = tab[gi];
    l.b = t;
    l.c = 1;
    l.d = k + 7;
    n = 0;
    if (l.a < k)
        n |= 1;
    if (l.b == i)
        n |= 2;
    if (l.c)
        n |= 4;
    if (l.d >= l.b)
        n |= 8;
    if (l.a != 5)
        n |= 16;
    t = l.a;
    sum = sum * 31 + t;
    t = l.b;
    sum = sum * 31 + t;
    t = l.d;
    sum = sum * 31 + t;
    l.b ^= 3;
    l.d = 0;
    t = l.b;
    sum = sum * 31 + t;
    t = l.d;
    sum = sum * 31 + t;
    return n;
}

/* A structure of one byte. */
unsigned char one(unsigned char k)
{
    struct o l;
    unsigned char t;
    l = zo;
    l.a = k;
    l.b = k >> 3;
    t = l.b;
    sum = sum * 31 + t;
    return l.a < l.b;
}

void main(void)
{
    unsigned char k, r;
    for (k = 0; k < 12; k++) {
        r = step(k * 23 + 1, k & 3);
        sum = sum * 31 + r;
        r = one(k * 5);
        sum = sum * 31 + r;
    }
}
