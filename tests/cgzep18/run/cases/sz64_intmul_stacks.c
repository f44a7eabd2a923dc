/* expect r0=33784 r1=6502 r2=14288 r3=1 r4=0 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Products of unsigned ints, and x *= a constant byte or a negative int,
   over edge values, in every stack model: in line where the functions are
   compiled, through ___wmul where they are reentrant. */
unsigned int uvals[6] = {0, 1, 0xff, 0x100, 0x7fff, 0xffff};
volatile unsigned int r0, r1, r3;
volatile int r2, r4;
unsigned int g;
int h;

unsigned int mulu(unsigned int a, unsigned int b) { return a * b; }

int main(void)
{
    unsigned int s0 = 0, s1 = 0;
    int s2 = 0;
    unsigned char i;
    for (i = 0; i < 6; i++) {
        s0 += mulu(uvals[i], uvals[5 - i] + 3);
        g = uvals[i];
        g *= 77;
        s1 += g;
        h = (int)uvals[i];
        h *= -1000;
        s2 += h;
    }
    r0 = s0;
    r1 = s1;
    r2 = s2;
    r3 = mulu(0xffff, 0xffff);
    h = (int)0x8000;
    h *= -1000;
    r4 = h;
    return 0;
}
