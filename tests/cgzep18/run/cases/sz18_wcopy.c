/* expect r0=0x80 r1=2 r2=0x42 r3=0x5a */
/* A value kept in W across writes to bytes of other data (statics,
   globals, a frame): vertical-counter debouncing, where a result stored
   in the frame is read back right after a global is updated with it. */
static unsigned char cnt0, cnt1, stable;
unsigned char pressed, presses;
volatile unsigned char r0, r1, r2, r3;
unsigned char other[2];

void debounce(unsigned char raw)
{
    unsigned char delta = raw ^ stable;
    unsigned char toggle;
    cnt0 = ~(cnt0 & delta);
    cnt1 = (cnt1 ^ cnt0) & delta;
    toggle = delta & cnt0 & cnt1;
    stable ^= toggle;
    pressed |= stable & toggle;
}

unsigned char mix(unsigned char a)
{
    unsigned char t = a ^ 0x3c;
    other[0] ^= t;
    other[1] = t & 0x7e;
    return other[0] ^ other[1];
}

void main(void)
{
    static const unsigned char inputs[] = { 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x81, 0x81, 0x80, 0x80, 0x80, 0x80 };
    unsigned char i, bits;
    for (i = 0; i < sizeof inputs; i++) {
        debounce(inputs[i]);
        for (bits = pressed; bits; bits &= (unsigned char)(bits - 1))
            presses++;
        pressed = 0;
    }
    r0 = stable;
    r1 = presses;
    other[0] = 0x42;
    r2 = mix(0x66);
    r3 = other[1];
}
