/* expect r0=9 r1=0x0C r2=0x64 r3=1 r4=3 r5=0x1234 r6=0x12345679 r7=0xAB r8=0x2468 r9=0x01020305 r10=6 r11=7 r12=2 r13=0x33 r14=0x81 */
/* (the debug writer warns 1303 on static objects) */
/* Byte arguments in W from a table element, through a pointer, from a
   computed value and from another call; byte results from those forms;
   results of 1, 2 and 4 bytes in conditions, in bigger expressions and
   stored through pointers; a ?: value in a function. */
volatile unsigned char r0, r1, r2, r3, r4, r7, r10, r11, r12, r13, r14;
volatile unsigned int r5, r8;
volatile unsigned long r6, r9;

unsigned char bytes[3] = {0x10, 0x20, 0x30};
static const unsigned char tab5[] = {3, 5, 7, 9, 0x81};
volatile unsigned char v4 = 4, v5 = 5, v0 = 0;
volatile unsigned int w1234 = 0x1234;
volatile unsigned long l1 = 0x12345678;

unsigned char twice(unsigned char x) { return x + x; }
unsigned char isodd(unsigned char x) { return x & 1; }
unsigned int wplus(unsigned int a) { return a + 0x1234; }
unsigned long lnext(unsigned long a) { return a + 1; }
unsigned char deref(unsigned char *p) { return *p; }
unsigned char elem(unsigned char i) { return tab5[i]; }
unsigned char mix(unsigned char a, unsigned char b) { return (unsigned char)((twice(a) << 4) | twice(b)); }
unsigned char step(unsigned char k) { return k ? k - 1 : 7; }

void putb(unsigned char *p, unsigned char v) { *p = twice(v); }
void putw(unsigned int *p, unsigned int v) { *p = wplus(v); }
void putl(unsigned long *p, unsigned long v) { *p = lnext(v); }

void main(void)
{
    unsigned char i, n = 0;
    unsigned char *bp = &bytes[2];
    unsigned int w;
    unsigned long l;
    for (i = 0; i < sizeof tab5; i++)
        if (isodd(tab5[i]))
            n++;
    r0 = n + twice(v4 - 2);                  /* 5 + 4 */
    r1 = twice(*bp) >> 3;                    /* 0x60 >> 3 */
    r2 = mix(v5 - 2, twice(1) + 3) - 0x6;    /* (6 << 4 | 10) - 6 */
    r3 = isodd(elem(v4));                    /* 0x81 & 1 */
    r4 = 0;
    if (wplus(w1234) == 0x2468)
        r4 |= 1;
    if (lnext(l1) != 0x12345679)
        r4 |= 4;
    if (twice(v5) > 9)
        r4 |= 2;
    r5 = wplus(0) + wplus(0) - w1234;
    r6 = lnext(l1) | lnext(0);
    r7 = deref(&bytes[0]) + 0x9B;
    putw(&w, w1234);
    r8 = w;
    putl(&l, 0x01020304);
    r9 = l;
    putb(&bytes[1], 3);
    r10 = bytes[1];
    r11 = step(v0);
    r12 = step(3);
    r13 = elem(v0) + bytes[2] + v0;
    r14 = elem(v4);
}
