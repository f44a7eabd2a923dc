/* expect q0=25 r0=5 q1=0 r1=99 q2=1 r2=0 q3=9 r3=9 */
/* Unsigned byte / and % by 10 and 100 with the operand, the result and
   a compound assignment's target in banked RAM, in different banks, so
   that bank selection comes between the multiply and the store. */
unsigned char src[130] = { 255, 99, 100, 99, 199, 10 };
unsigned char dst[130];
unsigned char more[130];
volatile unsigned char q0, r0, q1, r1, q2, r2, q3, r3;

void main(void)
{
    dst[3] = src[0] / 10;
    more[5] = src[0] % 10;
    dst[7] = src[1] / 100;
    more[9] = src[1] % 100;
    src[2] /= 100;
    src[4] %= 100;
    src[5] %= 10;
    more[1] = src[3];
    more[1] /= 10;
    dst[2] = src[3];
    dst[2] %= 10;
    q0 = dst[3];
    r0 = more[5];
    q1 = dst[7];
    r1 = more[9] + src[5];
    q2 = src[2];
    r2 = src[4] - 99;
    q3 = more[1];
    r3 = dst[2];
}
