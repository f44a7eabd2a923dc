/* expect s3=30 s5=50 sd=99 i1=1 i2=2 id=9 */
/* known failing in space: with --opt=space the globals main uses are reported unused (1090) and left undefined (800) */
/* switch on a byte with cases 3 and 5 and a default, and on an int (the
   byte a global: a byte parameter comes in W, the calls case). */
unsigned char s3, s5, sd;
unsigned char i1, i2, id;
unsigned char three = 3, five = 5, four = 4;
int k1000 = 1000, km2 = -2, k0 = 0;

unsigned char r, sel;

unsigned char onByte(void)
{
    switch (sel) {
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
    sel = three;
    s3 = onByte();
    sel = five;
    s5 = onByte();
    sel = four;
    sd = onByte();
    i1 = onInt(k1000);
    i2 = onInt(km2);
    id = onInt(k0);
}
