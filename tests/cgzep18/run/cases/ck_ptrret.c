/* expect r0=0x22 r1=0x42 r2=0x33 r3=0x11 r4=5 r5=-3 r6=0x33 r7=0x43 r8=0x44 r9=500 r10=7 */
/* Pointers returned: a 1-byte RAM pointer and a 1-byte pointer to a
   const string widened into the 2-byte result, a caller that keeps the
   result in one byte, a result dereferenced at once, and differences of
   1-byte pointers returned as ints, and 1-byte pointers plus a constant
   returned. Addresses of elements at variable indexes returned: of bank 0
   (a 1-byte sum into the 2-byte result), of words, and of 3-byte
   structures (the index scaled by the multiplication routine). */
char buf[4] = {0x11, 0x22, 0x33, 0x44};
volatile unsigned char r0, r1, r2, r3, r6, r7;
volatile unsigned int r4;
volatile int r5, r9, r10;
volatile unsigned char r8;
volatile int in1 = 1, in3 = 3;
int tab[3] = {100, 200, 300};
struct pt {
    int x;
    unsigned char c;
} ptab[3] = {{1, 2}, {3, 4}, {5, 6}};
char *gq;
const char *gt;

char *pass(char *p) { return p; }
const char *ctext(const char *s) { return s; }
char *next(char *p) { return p + 1; }
const char *cnext(const char *s) { return s + 2; }
unsigned int slen(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned int)(p - s);
}
char *elem(int i) { return &buf[i]; }
int *at(int i) { return &tab[i]; }
struct pt *pat(int i) { return &ptab[i]; }
int back(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (int)(s - p);
}

void main(void)
{
    gq = pass(&buf[1]);
    r0 = *gq;
    gt = ctext("ABC");
    r1 = gt[1];
    r2 = *pass(&buf[2]);
    r3 = *pass(buf);
    r4 = slen("hello");
    r5 = back("abc");
    r6 = *next(&buf[1]);
    gt = cnext("ABC");
    r7 = *gt;
    r8 = *elem(in3);
    r9 = *at(in1) + *at(in1 + 1);
    *at(0) = pat(in3 - 1)->x + pat(in1)->c - 2;
    r10 = tab[0];
}
