/* expect r0=21 r1=6 r2=-3 r3=501 r4=501 r5=-200000 r6=0x3C r7=6 r8=21 */
/* Call results stored through computed addresses, and calls inside the
   address: the call runs before fsr0 is loaded; a byte returned from a
   computed address. */
unsigned char wave[8];
int words[4];
unsigned int slots[8];
long longs[3];
const unsigned char table[4] = { 0x0F, 0x1E, 0x2D, 0x3C };
volatile unsigned char r0, r1, r6, r7, r8;
volatile int r2;
volatile unsigned int r3, r4;
volatile long r5;

unsigned char sq(unsigned char x)
{
    return x * 3;
}

int neg(unsigned char x)
{
    return -(int)x;
}

long big(unsigned char x)
{
    return -100000L * x;
}

unsigned char at(unsigned char *p, signed char i)
{
    return p[i];
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 8; i++)
        wave[i] = sq(i);
    for (i = 0; i < 4; i++)
        words[i] = neg(i);
    for (i = 0; i < 2; i++)
        slots[sq(i)] = 500 + i;
    for (i = 0; i < 3; i++)
        longs[i] = big(i);
    r0 = wave[7];
    r1 = wave[2];
    r2 = words[3];
    r3 = slots[3];
    r4 = slots[sq(1)];
    r5 = longs[2];
    r6 = table[sq(1)];
    r7 = at(wave + 3, -1);
    r8 = at(wave, 7);
}
