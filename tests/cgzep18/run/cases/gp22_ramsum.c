/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=3 r1=98 r2=2 r3=99 r4=4 r5=68 r6=1 r7=66 r8=3 r9=2 r10=5 r11=67 r12=98 r13=67 r14=99 r15=108 r16=3 r17=101 */
/* A RAM pointer plus an offset given to a const char * that also takes
   string literals, or stored into one: 1-byte pointers into bank 0 and
   2-byte ones into a banked array, at offsets 0, 1, a negative constant,
   an unsigned and a signed variable; a global pointer and one into a
   const table among them. */
unsigned char len(const char *s)
{
    unsigned char n = 0;
    while (s[n])
        n++;
    return n;
}

char first(const char *s) { return s[0]; }

char buf[8] = "abcd";
char big[200];
volatile unsigned char vk = 2;
volatile signed char vs = -1;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
char *gp;
const char ct[] = "hello";
const char *cp;

void main(void)
{
    char *rp = buf;
    char *bp = big;
    const char *h;
    const char *lc;
    unsigned char k = vk;
    signed char s = vs;
    big[0] = 'A'; big[1] = 'B'; big[2] = 'C'; big[3] = 'D'; big[4] = 'E'; big[5] = 0;
    r0 = len(rp + 1);
    h = rp + 1;
    r1 = h[0];
    r2 = len(rp + k);
    h = rp + 3;
    r3 = first(h - 1);
    r4 = len(rp);
    h = bp + 3;
    r5 = h[0];
    r6 = len(bp + 4);
    r7 = first(bp + k - 1);
    r8 = len(rp + k + s);
    r9 = len("xy");
    r10 = len(bp);
    r11 = first(bp + 3 + s);
    rp = buf + 3;
    bp = big + 4;
    r12 = first(rp - 2);
    h = bp - 2;
    r13 = h[0];
    gp = vk ? buf + 3 : buf;
    r14 = first(gp - 1);
    cp = vk ? ct + 3 : ct;
    r15 = first(cp - 1);
    r16 = len(gp - 2);
    lc = vk ? ct + 4 : ct;
    r17 = first(lc - 3);
}
