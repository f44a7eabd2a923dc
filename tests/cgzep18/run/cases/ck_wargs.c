/* expect r0=9 r1=33 r2=30 r3=1 r4=0x44 r5=1 r6=10 r7=25 q0=9 q1=33 q2=40 q3=0 q4=0x44 q5=4 */
/* A byte argument in W, and a byte result, from each operand form: a
   bit-field, a member through a pointer, an element at a variable index,
   a compare, a long's low byte, a ?: value, *p++ (as an argument) and
   a sum. */
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7;
volatile unsigned char q0, q1, q2, q3, q4, q5;
struct s {
    unsigned char a : 3, b : 4;
    unsigned char m;
} sv = {5, 9, 33};
struct s *sp = &sv;
unsigned char arr[4] = {10, 20, 30, 40};
volatile unsigned char k = 2, x = 7, y = 9, z = 0;
volatile unsigned long lv = 0x11223344;
unsigned char *pp = arr;

unsigned char id(unsigned char v) { return v; }
unsigned char gb(void) { return sv.b; }
unsigned char gm(struct s *q) { return q->m; }
unsigned char ge(unsigned char i) { return arr[i]; }
unsigned char gc(unsigned char a, unsigned char b) { return a < b; }
unsigned char gl(unsigned long v) { return (unsigned char)v; }
unsigned char gq(unsigned char v) { return v ? 3 : 4; }

void main(void)
{
    r0 = id(sv.b);
    r1 = id(sp->m);
    r2 = id(arr[k]);
    r3 = id(x < y);
    r4 = id((unsigned char)lv);
    r5 = id(x ? 1 : 2);
    r6 = id(*pp++);
    r7 = id(x + y * 2);
    q0 = gb();
    q1 = gm(sp);
    q2 = ge(k + 1);
    q3 = gc(y, x);
    q4 = gl(lv);
    q5 = gq(z);
}
