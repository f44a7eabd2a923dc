/* expect r0=16 r1=199 r2=-6 r3=1015 r4=-12 r5=1024 r6=-1 r7=3633 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* x op= a wider value computed into a temporary and narrowed, with x a
   global and the function reentrant: a byte from an int and from longs,
   an int from longs shifted by more than 16, each operator, and both
   signs. */
typedef signed char i8;
typedef unsigned char u8;
typedef int i16;
typedef long i32;
i8 b0 = 3;
u8 b1 = 200;
i8 b2 = -7;
i16 g2 = 100;
i16 w0 = 1000, w1 = -5, w2 = 0x0ff0, w3 = 0x1000, w4 = 50;
volatile i16 r0, r1, r2, r3, r4, r5, r6, r7;

/* Recursive, so that the hybrid stack makes it reentrant too. */
void step(u8 n, i32 v, i16 w, i32 l1)
{
    if (n == 0)
        return;
    b0 ^= (i8)((1647 - g2) >> 5);
    b1 += (u8)(w >> 3);
    b2 -= (i8)(v >> 20);
    w0 += (i16)(v >> 24);
    w1 -= (i16)(v >> 25);
    w2 &= (i16)(v >> 18);
    w3 |= (i16)(v >> 17);
    w4 = (i16)((i32)w4 + ((l1 << 3) >> 18));
    step((u8)(n - 1), v, w, l1);
}

int main(void)
{
    step(1, 0x12345678L, 0x1234, 0x7654321L);
    g2 = 500;
    step(1, -0x2345678L, -0x1234, -0x654321L);
    r0 = b0;
    r1 = b1;
    r2 = b2;
    r3 = w0;
    r4 = w1;
    r5 = w2;
    r6 = w3;
    r7 = w4;
    return 0;
}
