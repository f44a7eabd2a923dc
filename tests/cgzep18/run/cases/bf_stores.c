/* expect sum=7728 */
/* options */
/* options --stack=reentrant */
/* Computed values stored into bit-fields: a masked byte, a sum, a shift,
   a table element and a RAM element at a variable index, an int
   narrowed, into fields of several widths and offsets, directly and
   through a pointer. Only the field's bits change; the sums hold every
   field after each round. */
struct s { unsigned a : 3, b : 5; unsigned c : 1, d : 6, e : 1; } v;
struct t { unsigned char p : 2, q : 4, r : 2; } w, *pw;
const unsigned char tab[4] = {0xA5, 0x5A, 0xFF, 0x3C};
unsigned char ram[4] = {0x81, 0x7E, 0x33, 0xCC};
unsigned char k, i, n;
int ik;
volatile unsigned short sum;

void note(void)
{
    unsigned char t;
    t = v.a;
    sum = sum * 31 + t;
    t = v.b;
    sum = sum * 31 + t;
    t = v.c;
    sum = sum * 31 + t;
    t = v.d;
    sum = sum * 31 + t;
    t = v.e;
    sum = sum * 31 + t;
    t = w.p;
    sum = sum * 31 + t;
    t = w.q;
    sum = sum * 31 + t;
    t = w.r;
    sum = sum * 31 + t;
}

void main(void)
{
    pw = &w;
    for (n = 0; n < 8; n++) {
        k = n * 37 + 11;
        i = n & 3;
        ik = n * 1000 - 3000;
        v.b = k & 63;
        v.a = tab[i];
        v.d = ram[i] + k;
        v.c = k >> 3;
        v.e = ram[i];
        note();
        w.q = k << 1;
        w.r = tab[i];
        w.p = ik;
        note();
        pw->p = k >> 4;
        pw->q = tab[i];
        pw->r = ram[i] ^ k;
        note();
        v.d = ik >> 2;
        pw->q = ik;
        note();
    }
}
