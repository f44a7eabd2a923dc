/* expect r0=0x5678 r1=0x5678 r2=0x09AB r3=0x1234 r4=2 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A pointer to pointer set to a table that is a structure member (pp =
   h.p, and h.p passed), which a pointer to pointer also points at beside a
   table of wider pointers (a target in a large array): the member table
   takes the wider elements, so that both are indexed with one stride. */
int a = 0x1234, b = 0x5678;
int big[200];
struct holder {
    unsigned char tag;
    int *p[2];
};
struct holder h;
int *w[2];
volatile unsigned char one = 1;
volatile int r0, r1, r2, r3, r4;

static int at(int **pp, unsigned char i)
{
    return *pp[i];
}

void main(void)
{
    int **pp;
    h.p[0] = &a;
    h.p[1] = &b;
    big[10] = 0x09AB;
    w[0] = &big[10];
    w[1] = &a;
    pp = h.p;
    r0 = *pp[one];
    r1 = at(h.p, 1);
    r2 = at(w, 0);
    r3 = *h.p[one - 1];
    r4 = (int)(sizeof h.p / sizeof h.p[0]);
}
