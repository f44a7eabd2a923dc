/* expect a=0 b=-1 c=88 d=88 e=-2 f=300 h=5 k=3 m=1 */
/* options */
/* options --stack=reentrant */
/* Small initialised data stored by the start-up from literals: zero and
   all-ones bytes, a repeated value, a negative int, a structure with a
   char, an int and bit-fields; each read back after start-up. */
struct rec {
    unsigned char c;
    int i;
    unsigned char lo : 3, hi : 5;
};
volatile unsigned char a = 0;
volatile signed char b = -1;
volatile unsigned char c = 88, d = 88;
volatile int e = -2;
volatile struct rec r = {88, 300, 5, 3};
volatile int f, h, k, m;

void main(void)
{
    f = r.i;
    h = r.lo;
    k = r.hi;
    m = r.c == 88;
}
