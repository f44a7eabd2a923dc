/* expect r=11760 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* options --stack=reentrant --opt=space */
/* options --stack=hybrid --opt=space */
/* A product of a parameter and a widened byte, shifted or offset, stored
   into a word in a bank of its own: the store is not split again into a
   product assignment after the rewrites have run (x *= a has no code). */
volatile unsigned char pad1[250], pad2[250];
int far_w[100];
volatile unsigned long r;
volatile int vv;

void f1(int a, unsigned char f)
{
    far_w[99] = (a * f) >> 1;
}

void f2(int a, unsigned char f)
{
    far_w[98] = a * f + 3;
}

void main(void)
{
    unsigned char k;
    pad1[vv] = 1;
    pad2[vv] = 2;
    for (k = 0; k < 8; k++) {
        f1(k * 700 - 2000, k + 250);
        r += far_w[99];
        f2(r, k * 40);
        r += far_w[98];
    }
}
