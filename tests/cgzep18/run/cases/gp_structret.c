/* expect a0=5 a1=3 b0=10 b1=12 c0=21 s=6 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Structures of 6 bytes returned by functions of the compiled stack: from
   a global, through a pointer (RAM only, and RAM or const data), and
   built in a local; the caller copies them into a local, a global and
   through a pointer. */
struct big { unsigned char b[6]; };
struct big rbig = {{1, 2, 3, 4, 5, 6}};
const struct big cbig = {{7, 8, 9, 10, 11, 12}};
struct big g, h;
volatile unsigned char a0, a1, b0, b1, c0, s, zero;

struct big fromptr(const struct big *p) { return *p; }
struct big fromram(struct big *p) { return *p; }
struct big fromglobal(void) { return rbig; }
struct big built(unsigned char k)
{
    struct big l;
    unsigned char i;
    for (i = 0; i < 6; i++)
        l.b[i] = k + i;
    return l;
}

void main(void)
{
    struct big t, *pt = zero ? &g : &h;
    t = fromptr(&rbig);
    a0 = t.b[4];
    g = fromram(&rbig);
    a1 = g.b[2];
    t = fromptr(&cbig);
    b0 = t.b[3];
    *pt = fromptr(&cbig);
    b1 = h.b[5];
    t = built(16);
    c0 = t.b[5];
    t = fromglobal();
    s = t.b[0] + t.b[4];
}
