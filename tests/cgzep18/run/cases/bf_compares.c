/* expect widths=33328 wider=25384 fields=41248 pointers=64592 */
/* options */
/* options --stack=reentrant */
/* Bit-fields compared with variables: ==, !=, <, <=, >, >= as values and
   as conditions, a field of each width from 1 to 7 at the lowest, a middle
   and the highest bit offset of its byte, against values below, at and
   above its own. Then fields against wider and signed values, against
   other fields, and fields reached through pointers. Each group folds its
   outcomes into a sum (sum * 31 + bits, 16 bits). */
struct w1a { unsigned f : 1; unsigned pad : 7; } w1a;
struct w1b { unsigned pad : 3; unsigned f : 1; } w1b;
struct w1c { unsigned pad : 7; unsigned f : 1; } w1c;
struct w2a { unsigned char f : 2; } w2a;
struct w2b { unsigned char pad : 3; unsigned char f : 2; } w2b;
struct w2c { unsigned pad : 6; unsigned f : 2; } w2c;
struct w3a { unsigned f : 3, g : 5; } w3a;
struct w3b { unsigned pad : 2; unsigned f : 3; } w3b;
struct w3c { unsigned pad : 5; unsigned f : 3; } w3c;
struct w4a { unsigned f : 4; } w4a;
struct w4b { unsigned pad : 3; unsigned f : 4; } w4b;
struct w4c { unsigned char pad : 4; unsigned char f : 4; } w4c;
struct w5a { unsigned f : 5; } w5a;
struct w5b { unsigned pad : 1; unsigned f : 5; } w5b;
struct w5c { unsigned pad : 3; unsigned f : 5; } w5c;
struct w6a { unsigned f : 6; } w6a;
struct w6b { unsigned pad : 1; unsigned f : 6; } w6b;
struct w6c { unsigned pad : 2; unsigned f : 6; } w6c;
struct w7a { unsigned f : 7; } w7a;
struct w7b { unsigned pad : 1; unsigned f : 7; } w7b;

/* The value each field is given, and the k it is compared with. */
const unsigned char vin[6] = {0, 1, 2, 5, 100, 127};
const signed char dk[3] = {-1, 0, 1};

unsigned char v, k, i, j, c, r0, r1, r2, r3, r4, r5;
volatile unsigned short widths, wider, fields, pointers;

/* The outcomes of the last compares into a sum. */
void note(volatile unsigned short *sum)
{
    unsigned char b = r0;
    b |= r1 << 1;
    b |= r2 << 2;
    b |= r3 << 3;
    b |= r4 << 4;
    b |= r5 << 5;
    *sum = *sum * 31 + b;
    *sum = *sum * 31 + c;
}

#define COMPARES(X, K, SUM)                                                    \
    r0 = X == K;                                                               \
    r1 = X != K;                                                               \
    r2 = X < K;                                                                \
    r3 = X <= K;                                                               \
    r4 = X > K;                                                                \
    r5 = X >= K;                                                               \
    c = 0;                                                                     \
    if (X == K)                                                                \
        c += 1;                                                                \
    if (X != K)                                                                \
        c += 2;                                                                \
    if (X < K)                                                                 \
        c += 4;                                                                \
    if (K < X)                                                                 \
        c += 8;                                                                \
    if (!(X <= K))                                                             \
        c += 16;                                                               \
    if (K >= X)                                                                \
        c += 32;                                                               \
    note(&SUM);

/* Each width and offset: every value that fits, with k one below, at and
   one above it (a byte, so 0 - 1 is 255). */
#define WIDTH(S, W)                                                            \
    void t_##S(void)                                                           \
    {                                                                          \
        for (i = 0; i < 6; i++)                                                \
            for (j = 0; j < 3; j++) {                                          \
                v = vin[i] & ((1 << W) - 1);                                   \
                k = v + dk[j];                                                 \
                S.f = v;                                                       \
                COMPARES(S.f, k, widths)                                       \
            }                                                                  \
    }
WIDTH(w1a, 1)
WIDTH(w1b, 1)
WIDTH(w1c, 1)
WIDTH(w2a, 2)
WIDTH(w2b, 2)
WIDTH(w2c, 2)
WIDTH(w3a, 3)
WIDTH(w3b, 3)
WIDTH(w3c, 3)
WIDTH(w4a, 4)
WIDTH(w4b, 4)
WIDTH(w4c, 4)
WIDTH(w5a, 5)
WIDTH(w5b, 5)
WIDTH(w5c, 5)
WIDTH(w6a, 6)
WIDTH(w6b, 6)
WIDTH(w6c, 6)
WIDTH(w7a, 7)
WIDTH(w7b, 7)

/* Wider and signed values: a field promoted to int, or converted to
   unsigned or long. */
const int ikin[5] = {-300, -1, 5, 6, 300};
const long lkin[4] = {-70000L, 5, 6, 70000L};
signed char sk;
int ik;
unsigned int uk;
long lk;

void t_wider(void)
{
    w3b.f = 5;
    w5c.f = 6;
    for (i = 0; i < 5; i++) {
        sk = (signed char)ikin[i];
        ik = ikin[i];
        uk = (unsigned int)ikin[i];
        COMPARES(w3b.f, sk, wider)
        COMPARES(w3b.f, ik, wider)
        COMPARES(w5c.f, uk, wider)
    }
    for (i = 0; i < 4; i++) {
        lk = lkin[i];
        COMPARES(w3b.f, lk, wider)
        COMPARES(w5c.f, lk, wider)
    }
}

/* Field against field: of one structure, of two, of other widths and
   offsets, and of the same byte. */
void t_fields(void)
{
    for (i = 0; i < 6; i++)
        for (j = 0; j < 6; j++) {
            v = vin[i];
            k = vin[j];
            w7b.f = v;
            c = k & 63;
            w6c.f = c;
            c = v & 7;
            w3a.f = c;
            c = k & 31;
            w3a.g = c;
            c = k & 3;
            w2b.f = c;
            COMPARES(w7b.f, w6c.f, fields)
            COMPARES(w3a.f, w3a.g, fields)
            COMPARES(w2b.f, w3a.f, fields)
        }
}

/* Fields reached through pointers, against a variable and against a field
   reached directly or through another pointer. */
struct w3b *p3;
struct w6b *p6;
struct w4c *p4;

void t_pointers(void)
{
    p3 = &w3b;
    p6 = &w6b;
    p4 = &w4c;
    for (i = 0; i < 6; i++)
        for (j = 0; j < 3; j++) {
            v = vin[i];
            k = v + dk[j];
            c = v & 7;
            p3->f = c;
            c = v & 63;
            p6->f = c;
            c = k & 15;
            p4->f = c;
            COMPARES(p3->f, k, pointers)
            COMPARES(p6->f, k, pointers)
            COMPARES(p6->f, w5b.f, pointers)
            COMPARES(p3->f, p4->f, pointers)
        }
}

void main(void)
{
    w5b.f = 6;
    t_w1a();
    t_w1b();
    t_w1c();
    t_w2a();
    t_w2b();
    t_w2c();
    t_w3a();
    t_w3b();
    t_w3c();
    t_w4a();
    t_w4b();
    t_w4c();
    t_w5a();
    t_w5b();
    t_w5c();
    t_w6a();
    t_w6b();
    t_w6c();
    t_w7a();
    t_w7b();
    t_wider();
    t_fields();
    t_pointers();
}
