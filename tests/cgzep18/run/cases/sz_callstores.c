/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=40 r1=-1234 r2=-98 r3=14 r4=8 r5=6 r6=-100000 r7=-32768 r8=30 r9=114 r10=14 r11=1227 */
/* A call's whole value stored through a pointer, an index or a member:
   read from the callee's area once the call is over, words, longs and
   floats, the call reading the place it is stored to, beside another
   call in the index, into bit-fields (cut to their width) and into a
   local structure. */
struct rec { char tag; int w; long l; float f; };
volatile int vi = -1234;
volatile long vl = -100000;
volatile int k = 7;
volatile int r0, r1, r2, r3, r5, r7;
volatile long r4, r6;
int buf[4] = { 10, 20, 30, 40 };
long lbuf[2];
struct rec rr;
struct bits { unsigned int lo : 5, mid : 7, hi : 4; } bb;
volatile unsigned int r8, r9, r10;
volatile int r11;

int fi(void) { return vi; }
long fl(void) { return vl; }
int twice(int x) { return x * 2; }
int idx(int x) { return x & 3; }
long lw(int x) { return (long)x * 3; }
float half(int x) { return x / 2.0f; }

void put(int *p, struct rec *q, int i)
{
    *p = twice(*p);
    buf[i] = fi();
    q->w = twice(q->w + 1);
    q->l = lw(i) - 1;
    q->f = half(i);
}

void main(void)
{
    int *p = &buf[1];
    rr.w = -50;
    put(p, &rr, 3);
    r0 = buf[1];
    r1 = buf[3];
    r2 = rr.w;
    r4 = rr.l;
    r5 = (int)(rr.f * 4);
    buf[idx(6)] = twice(k);
    r3 = buf[2];
    lbuf[idx(5)] = fl();
    r6 = lbuf[1];
    *p = twice(-16384);
    r7 = buf[1];
    bb.mid = twice(k) + 100;
    bb.hi = twice(k);
    bb.lo = twice(-1);
    r8 = bb.lo;
    r9 = bb.mid;
    r10 = bb.hi;
    {
        struct rec local;
        local.w = twice(k) - fi();
        local.l = lw(-k);
        r11 = local.w + (int)local.l;
    }
}
