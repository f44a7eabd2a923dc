/* expect a1=-6 a2=-6 a3=200 a4=200 a5=-600 a6=-600 a7=12 a8=12 a9=250 a10=250 a11=-30000 a12=-30000 b1=1 b2=1 b3=10 b4=10 b5=100 b6=100 b7=-7 b8=-7 b9=11 b10=11 b11=1000 b12=1000 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The address of an element at a reversed byte index, &t[5 - i], as a
   value: passed to a function and stored in a pointer, then read through.
   Const and RAM tables of signed, unsigned and int elements, at indexes 5
   and 0. The index comes from a volatile so that nothing folds it. */
const signed char sc[6] = {1, -2, 3, -4, 5, -6};
const unsigned char uc[6] = {10, 20, 30, 40, 50, 200};
const int ci[6] = {100, -200, 300, -400, 500, -600};
signed char rs[6] = {-7, 8, -9, 10, -11, 12};
unsigned char ru[6] = {11, 22, 33, 44, 55, 250};
int ri[6] = {1000, -2000, 3000, -4000, 5000, -30000};

const signed char *qsc;
const unsigned char *quc;
const int *qci;
signed char *qrs;
unsigned char *qru;
int *qri;
volatile unsigned char idx;

volatile int a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12;
volatile int b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12;

int getsc(const signed char *p) { return *p; }
int getuc(const unsigned char *p) { return *p; }
int getci(const int *p) { return *p; }
int getrs(signed char *p) { return *p; }
int getru(unsigned char *p) { return *p; }
int getri(int *p) { return *p; }

void probe(unsigned char i)
{
    a1 = getsc(&sc[5 - i]);
    qsc = &sc[5 - i];
    a2 = *qsc;
    a3 = getuc(&uc[5 - i]);
    quc = &uc[5 - i];
    a4 = *quc;
    a5 = getci(&ci[5 - i]);
    qci = &ci[5 - i];
    a6 = *qci;
    a7 = getrs(&rs[5 - i]);
    qrs = &rs[5 - i];
    a8 = *qrs;
    a9 = getru(&ru[5 - i]);
    qru = &ru[5 - i];
    a10 = *qru;
    a11 = getri(&ri[5 - i]);
    qri = &ri[5 - i];
    a12 = *qri;
}

void main(void)
{
    idx = 5;
    probe(idx);
    b1 = a1; b2 = a2; b3 = a3; b4 = a4; b5 = a5; b6 = a6;
    b7 = a7; b8 = a8; b9 = a9; b10 = a10; b11 = a11; b12 = a12;
    idx = 0;
    probe(idx);
}
