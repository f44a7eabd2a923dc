/* expect s3=30 s5=50 sd=99 i1=1 i2=2 id=9 */
/* switch on a byte with cases 3 and 5 and a default, and on an int. */
volatile unsigned char s3, s5, sd;
volatile unsigned char i1, i2, id;
volatile unsigned char three = 3, five = 5, four = 4;
volatile int k1000 = 1000, km2 = -2, k0 = 0;

unsigned char r;

unsigned char onByte(unsigned char v)
{
    switch (v) {
    case 3:
        r = 30;
        break;
    case 5:
        r = 50;
        break;
    default:
        r = 99;
        break;
    }
    return r;
}

unsigned char onInt(int v)
{
    switch (v) {
    case 1000:
        r = 1;
        break;
    case -2:
        r = 2;
        break;
    default:
        r = 9;
    }
    return r;
}

void main(void)
{
    s3 = onByte(three);
    s5 = onByte(five);
    sd = onByte(four);
    i1 = onInt(k1000);
    i2 = onInt(km2);
    id = onInt(k0);
}
