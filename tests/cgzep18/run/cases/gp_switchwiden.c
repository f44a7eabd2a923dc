/* expect r0=3 r1=2 r2=4 r3=5 r4=2 r5=7 r6=2 r7=8 r8=4 r9=6 r10=2 r11=9 r12=10 r13=2 r14=3 r15=5 r16=2 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Switches on a byte widened to a larger integer: a signed byte converted
   to unsigned int takes 65408..65535 for its negative values, which no
   case 128..255 may catch; a byte plus 0 is an int, whose case 300 shares
   its low byte with 44. Also switches on constants. */
volatile signed char vs[5] = {-1, 1, 127, -128, -127};
volatile unsigned char vu[3] = {255, 44, 0};
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16;

int toUnsigned(signed char v)
{
    switch ((unsigned int)v) {
    case 255:
        return 1;
    case 65535:
        return 3;
    case 127:
        return 4;
    case 65408:
        return 5;
    default:
        return 2;
    }
}

int toInt(signed char v)
{
    switch ((int)v) {
    case 255:
        return 1;
    case -1:
        return 7;
    default:
        return 2;
    }
}

int toLong(signed char v)
{
    switch ((unsigned long)v) {
    case 255:
        return 1;
    case 0xFFFFFFFFul:
        return 8;
    default:
        return 2;
    }
}

int plusZero(unsigned char uc)
{
    switch (uc + 0) {
    case 300:
        return 1;
    case 255:
        return 4;
    case 44:
        return 6;
    default:
        return 2;
    }
}

int minusOne(unsigned char uc)
{
    switch (uc - 1) {
    case -1:
        return 9;
    case 254:
        return 10;
    default:
        return 2;
    }
}

#define MODE 3
int onConstants(void)
{
    int n = 0;
    switch (MODE) {
    case 1:
        n = 1;
        break;
    case 3:
        n = 3;
        break;
    default:
        n = 9;
    }
    switch (300) {
    case 44:
        n += 100;
        break;
    case 300:
        n += 2;
        break;
    }
    return n;
}

void main(void)
{
    r0 = toUnsigned(vs[0]);
    r1 = toUnsigned(vs[1]);
    r2 = toUnsigned(vs[2]);
    r3 = toUnsigned(vs[3]);
    r4 = toUnsigned(vs[4]);
    r5 = toInt(vs[0]);
    r6 = toInt(vs[1]);
    r7 = toLong(vs[0]);
    r8 = plusZero(vu[0]);
    r9 = plusZero(vu[1]);
    r10 = plusZero(vu[2]);
    r11 = minusOne(vu[2]);
    r12 = minusOne(vu[0]);
    r13 = minusOne(vu[1]);
    r14 = toLong(vs[1]) + 1;
    r15 = onConstants();
    r16 = toInt(vs[2]);
}
