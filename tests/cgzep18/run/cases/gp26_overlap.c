/* expect r1=115196 r2=115074 r3=115200 r4=98946 r5=131072 r6=-28287 r7=25216 r8=1 r9=1 r10=-189 rsz=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A 24-bit variable or an int that gains, loses or is multiplied by its
   own low byte or low word, sign extended, and a pointer stepped by its
   own low word: each operand is read before the result overwrites it. */
volatile short long v_a = 0x1c1c1, v_b = 0x14141, v_c = 0x3b80;
volatile int v_w = 0x1c1, v_x = 0x0280;
volatile long r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, rsz;
short long a, b;
int w, x;
union { const char *p; int i; short long s; } u;
const char tab[600] = {1};

void main(void)
{
    const char *q;
    a = v_a; b = v_c;
    a += (signed char)(b >> 8);   r1 = a;
    a = v_a;
    a += (signed char)a;          r2 = a;
    a = v_a;
    a -= (signed char)a;          r3 = a;
    a = v_b;
    a += (int)a;                  r4 = a;
    a = v_a;
    a -= (int)a;                  r5 = a;
    w = v_w; x = v_x;
    w *= (signed char)w;          r6 = w;
    w = v_w;
    w = (signed char)w * x;       r7 = w;
    u.p = tab + 0x1c0;
    q = u.p + u.i;
    u.p += u.i;                   r8 = u.p == q;
    u.p = tab + 0x1c0;
    q = u.p + u.i;
    u.p = u.p + u.i;              r9 = u.p == q;
    a = v_a;
    a = (signed char)a * (short long)3; r10 = a;
    rsz = sizeof(u.p);
}
