/* expect r1=0x2 r2=0xE1 r3=0x0 r4=0x71 r5=0x0 r6=0x9 q1=-2 q2=-37 q3=-1 q4=-75 q5=10 l1=65521 l2=2
   */
/* Signed division and remainder by powers of two of values that cannot be
   negative (bytes widened, their sums and masks), and of values that can. */
volatile unsigned char a = 200, b = 250, c = 7;
volatile signed char s = -75;
volatile unsigned int w = 0xFFF1;
volatile int n = -301;
volatile unsigned char r1, r2, r3, r4, r5, r6;
volatile int q1, q2, q3, q4, q5;
volatile long l1, l2;

void main(void)
{
    r1 = (unsigned char)((a + b) % 8);
    r2 = (unsigned char)((a + b) / 2);
    r3 = (unsigned char)((c + 1) % 8);
    r4 = (unsigned char)((a + 255) / 4);
    r5 = (unsigned char)((a & 0x3F) / 16);
    r6 = (unsigned char)((a + b + c) % 16);
    q1 = (s + 1) % 8;
    q2 = (s + 1) / 2;
    q3 = n % 4;
    q4 = n / 4;
    q5 = (n & 0x7F) / 8;
    l1 = ((long)w + (long)w) / 2;
    l2 = ((long)w + 1) % 16;
}
