/* expect s1=1530 s2=-6 s3=255 s4=765 x1=240 m1=4861 m2=4610 */
/* Bytes read through a pointer and added into a wider sum, the byte taken
   straight from the pointer's target: carries into the high byte (six
   bytes of 255), signed bytes widened by their sign, a sum that wraps, a
   sum through a pointer to volatile bytes, an exclusive or, and sums with
   a carry inside larger expressions, the byte on either side. */
unsigned char ones[6] = {255, 255, 255, 255, 255, 255};
signed char negs[4] = {-1, -2, -3, 0};
volatile unsigned char vb[3] = {255, 255, 255};
unsigned char mix[4] = {0x55, 0xAA, 0x0F, 0xF0};
volatile unsigned int s1, s3, s4;
volatile int s2;
volatile unsigned char x1;
volatile unsigned int m1, m2;

unsigned int usum(const unsigned char *p, unsigned char n, unsigned int a)
{
    while (n--)
        a += *p++;
    return a;
}

int ssum(const signed char *p, unsigned char n)
{
    int a = 0;
    while (n--)
        a += *p++;
    return a;
}

unsigned int vsum(const volatile unsigned char *p, unsigned char n)
{
    unsigned int a = 0;
    while (n--)
        a += *p++;
    return a;
}

unsigned char xsum(const unsigned char *p, unsigned char n)
{
    unsigned char x = 0;
    while (n--)
        x ^= *p++;
    return x;
}

unsigned int mixsum(const unsigned char *p, unsigned int a)
{
    return ((a + *p) ^ 0x0101) + ((*(p + 1) + a) ^ 0x1000);
}

void main(void)
{
    s1 = usum(ones, 6, 0);
    s2 = ssum(negs, 4);
    s3 = usum(ones, 2, 65535u - 255u - 254u + 255u);
    s4 = vsum(vb, 3);
    x1 = xsum(mix, 3);
    m1 = mixsum(ones, 0x00FF);
    m2 = mixsum(mix, 1);
}
