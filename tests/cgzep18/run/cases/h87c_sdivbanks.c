/* expect q0=-2 r0=-3 q1=-1024 r1=0 q2=3 r2=9 q3=0 r3=-127 ba=-9 bb=-1 */
/* Signed int / and % by powers of two with the dividend and the result
   in banked RAM, in different banks, so that bank selection comes
   between the skips and the bytes they guard. */
int src[70] = { -11, -32767 - 1, 25, -127, -37 };
int dst[70];
int more[70];
volatile int q0, r0, q1, r1, q2, r2, q3, r3, ba, bb;

void main(void)
{
    dst[0] = src[0] / 4;
    dst[1] = src[0] % 8;
    dst[2] = src[1] / 32;
    dst[3] = src[1] % 128;
    more[60] = src[2] / 8;
    more[61] = src[2] % 16;
    dst[60] = src[3] / 256;
    more[62] = src[3] % 128;
    more[63] = src[4];
    more[63] /= 4;
    dst[61] = src[4];
    dst[61] %= 4;
    q0 = dst[0];
    r0 = dst[1];
    q1 = dst[2];
    r1 = dst[3];
    q2 = more[60];
    r2 = more[61];
    q3 = dst[60];
    r3 = more[62];
    ba = more[63];
    bb = dst[61];
}
