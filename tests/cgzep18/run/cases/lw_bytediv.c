/* expect q0=36 m0=5 q1=0 m1=6 q2=18 m2=7 s0=-18 s1=-7 s2=42 w0=0x0FE9 */
/* Bytes divided by constants, and their quotients narrowed from the
   promoted int into bytes and words: at --opt=1 the quotient lands in a
   temporary whose low byte is copied out. */
volatile unsigned char x = 255, y = 6, z = 127;
volatile signed char sx = -128, sy = -50;
volatile unsigned char q0, m0, q1, m1, q2, m2;
volatile signed char s0, s1, s2;
volatile unsigned int w0;

void main(void)
{
    q0 = x / 7;
    m0 = x % 10;
    q1 = y / 7;
    m1 = y % 10;
    q2 = z / 7;
    m2 = z % 10;
    s0 = sx / 7;
    s1 = sy / 7;
    s2 = (signed char)(sx % 100 + 70);
    w0 = (unsigned int)(x / 7) * 113 + (x % 10);
}
