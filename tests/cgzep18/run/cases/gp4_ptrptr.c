/* expect r0=5 r1=6 r2=13 r3=7 r4=-3 r5=400 r6=9 r7=1 r8=0x5a r9=0x77 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Addresses stored through a pointer to a pointer (*pp = &a): into a
   global pointer, through a parameter, into elements of a table of
   pointers (at a constant and a variable index) and into a local, for
   pointers of one byte (objects in bank 0) and of two (into a large
   array); then read back through what they were set to. */
volatile int r0, r1, r2, r3, r4, r5, r6;
volatile unsigned char r7, r8, r9;
unsigned char x = 0x5a, y = 0x33, ys[3] = {1, 2, 0x77};
unsigned char *ctab[2];

void setx(unsigned char **pp) { *pp = &x; pp[1] = &ys[2]; }
volatile unsigned char two = 2;
int a = 5, b = 6, c = 7, d = -3;
int big[200];
int *p, *q;
int *tab[3];
int *fp0, *fp1;

void seta(int **pp) { *pp = &a; }
void setc(int **pp) { pp[1] = &c; *pp = &b; }
void setfar(int **pp) { *pp = &big[150]; }
void setfar2(int **pp, unsigned char i) { pp[i] = &big[3]; }
int *fartab[4];

void main(void)
{
    int **pp = &p;
    int *loc;
    *pp = &a;
    r0 = *p;
    seta(&q);
    *q += 1;
    r1 = a;                     /* 6: q went to a */
    a = 5;
    setc(tab);
    r2 = *tab[0] + *tab[1];     /* 6 + 7 */
    tab[two] = &d;
    pp = &tab[two - 1];
    *pp = &c;
    r3 = *tab[1];
    pp = &loc;
    *pp = &d;
    r4 = *loc;
    big[150] = 400;
    big[3] = 9;
    setfar(&fp0);
    r5 = *fp0;
    setfar2(fartab, two);
    r6 = *fartab[2];
    fp1 = &big[7];
    pp = &fp1;
    *pp = &big[150];
    r7 = fp1 == fp0;
    {
        unsigned char **cpp = &ctab[1];
        *cpp = &y;
        r8 = *ctab[1];          /* 0x33 */
        setx(ctab);
        r8 += *ctab[0] - 0x33;
    }
    r9 = *ctab[1];
}
