/* expect r0=3 r1=4 r2=2 r3=98 r4=5 r5=99 r6=4 r7=101 r8=98 r9=4 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A pointer that reaches only the small const page is one byte; given to
   a parameter that reaches RAM too, it takes that page's high byte: an
   auto as it is, through a volatile cast, plus an offset, and a global.
   A global that reaches only bank 0 takes a clear high byte. */
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;
char ram[] = "abcd";
const char *gp;
char *rp;
int len(const char *s)
{
    int n = 0;
    while (*s++)
        n++;
    return n;
}
int at(const char *s, int i) { return s[i]; }
void main(void)
{
    const char *p = "abc";
    const char *q;
    gp = "hello";
    r0 = len((const char *)(volatile const char *)p);
    r1 = len(ram);
    r2 = len(p + 1);
    r3 = at((const char *)(volatile const char *)p, 1);
    r4 = len((const char *)(volatile const char *)gp);
    q = p;
    r5 = at(q, 2);
    r6 = len(gp + 1);
    r7 = at(gp + 1, 0);
    rp = ram;
    r8 = at(rp, 1);
    r9 = len(rp);
}
