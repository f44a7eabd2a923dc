/* chip 18XV300 --rom=default,-1000-ffff */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=18 r1=7 r2=27 r3=5 */
/* On the ZEP18XV300 a pointer to const data that reaches RAM only is 3
   bytes, the third the data marker. Held on the frame of the software
   stack: pushed with an object's address, an auto set to one and to an
   element's, copied, stepped and read through. */
unsigned char big[300];
unsigned char small[20] = {1, 2, 3};
volatile unsigned char k = 2;
volatile unsigned int r0, r1, r2, r3;
unsigned int check(const unsigned char *p, unsigned int n)
{
    unsigned int s = 0;
    while (n--)
        s = s * 3 + *p++;
    return s;
}
unsigned int twice(const unsigned char *p, unsigned int n)
{
    const unsigned char *q = p;
    return check(q, n) + check(p + 1, n - 1);
}
void main(void)
{
    const unsigned char *p = small;
    const unsigned char *q;
    big[299] = 7;
    r0 = check(p, 3);
    q = big + 299;
    r1 = *q;
    r2 = twice(small, 3);
    q = small + 2;
    r3 = check(q, 1) + k;
}
