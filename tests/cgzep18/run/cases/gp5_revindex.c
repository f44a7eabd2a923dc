/* expect r0=10 r1=27 r2=100 r3=444 r4=804 r5=416 r6=12 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A table read at (unsigned char)(7 - v), v volatile: the folding makes
   the element's address (&t - v) + 7, the subtraction at full width.
   Const and RAM byte tables, an int table, each v from 0 to 7 weighted by
   its position so that a wrong element shows. */
const unsigned char table[8] = {10, 11, 12, 13, 14, 15, 16, 17};
unsigned char ram[8] = {20, 21, 22, 23, 24, 25, 26, 27};
const int itab[8] = {100, 101, 102, 103, 104, 105, 106, 107};
volatile unsigned char v = 7;
volatile signed char sv = 3;
volatile int r0, r1, r2, r3, r4, r5, r6;

void main(void)
{
    unsigned char i;
    unsigned int a = 0, b = 0, c = 0;
    r0 = table[(unsigned char)(7 - v)];
    v = 0;
    r1 = ram[(unsigned char)(7 - v)];
    v = 7;
    r2 = itab[(unsigned char)(7 - v)];
    for (i = 1; i <= 8; i++) {
        v = (unsigned char)(i - 1);
        a += i * table[(unsigned char)(7 - v)];
        b += i * ram[(unsigned char)(7 - v)];
        c += itab[(unsigned char)(7 - v)] * (unsigned)(i & 1);
    }
    r3 = (int)a;
    r4 = (int)b;
    r5 = (int)c;
    r6 = table[(unsigned char)(5 - sv)];
}
