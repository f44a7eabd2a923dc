/* expect r0=2 r1=-5 r2=3 r3=12 r4=7 r5=-1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The distance of two pointer-valued calls: each call's value waits in
   a temporary, and the two are subtracted as pointer variables are;
   of bytes, of ints (halved), inside a larger expression and passed. */
char buf[10];
int words[8];
volatile int r0, r1, r2, r3, r4, r5;
volatile int base = 1;

char *at(int i)
{
    return buf + i;
}

int *word(int i)
{
    return &words[i];
}

int twice(int v)
{
    return v + v;
}

void main(void)
{
    r0 = at(3) - at(1);
    r1 = at(base) - at(6);
    r2 = word(7) - word(4);
    r3 = (at(9) - at(base)) + 4;
    r4 = twice(at(base + 4) - at(2)) + 1;
    r5 = (int)(word(base) - word(2));
}
