/* expect r=11032 m=5539 n=-32765 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* options --stack=reentrant --opt=space */
/* options --stack=hybrid --opt=space */
/* A sum or product of a parameter and a widened byte, then shifted or
   offset, stored into a word outside the access bank: the store splits
   into x = a; x op= b the same way however often the statement is
   simplified. */
volatile unsigned char far_pad[200];
int far_w[100];
volatile unsigned long r;
volatile int m, n;
volatile int q = -300;

void to_far(int a, unsigned char f)
{
    far_w[99] = (a + f) << 1;
}

void mul_far(int a, unsigned char f)
{
    far_w[98] = a * f + 3;
}

void main(void)
{
    unsigned char k;
    far_pad[0] = 1;
    for (k = 0; k < 8; k++) {
        to_far(k * 1000 - 3000, k + 250);
        r += far_w[99];
    }
    mul_far(q, 200);
    m = far_w[98];
    mul_far(8192, 4);
    n = far_w[98];
}
