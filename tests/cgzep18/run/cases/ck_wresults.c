/* expect q0=0x0203 q1=0x1234 q2=0x0506 q3=1 q4=9 q5=0x11223345 q6=0x2468 q7=0x01020304 q8=0x44 q9=0xFFFFFFFE */
/* Results of 2 and 4 bytes from each operand form: an element at a
   variable index, a member through a pointer, a ?: value, a compare, a
   bit-field, another call's result, a widened byte and a sign-extended int. */
volatile unsigned int q0, q1, q2, q3, q4, q6, q8;
volatile unsigned long q5, q7, q9;
struct s { unsigned int w; unsigned char b : 4; unsigned long l; } sv = {0x1234, 9, 0x01020304};
struct s *sp = &sv;
unsigned int wa[3] = {0x0102, 0x0203, 0x0506};
volatile unsigned char k = 1, x = 7;
volatile unsigned long lv = 0x11223344;
volatile int m2 = -2;
unsigned int e(unsigned char i) { return wa[i]; }
unsigned int m(struct s *p) { return p->w; }
unsigned int t(unsigned char v) { return v ? wa[2] : wa[0]; }
unsigned int c(unsigned char v) { return v > 3; }
unsigned int b(void) { return sv.b; }
unsigned long inc(unsigned long v) { return v + 1; }
unsigned long lc(void) { return inc(lv); }
unsigned int dbl(unsigned int v) { return v + v; }
unsigned int wc(void) { return dbl(sv.w); }
unsigned long ml(struct s *p) { return p->l; }
unsigned int lo(void) { return (unsigned char)lv; }
long sx(void) { return m2; }
void main(void)
{
    q0 = e(k);
    q1 = m(sp);
    q2 = t(x);
    q3 = c(x);
    q4 = b();
    q5 = lc();
    q6 = wc();
    q7 = ml(sp);
    q8 = lo();
    q9 = sx();
}
