/* expect r_lamps=515715532 r_ret=192439992 r_far=2591589624 r_skip=156698055 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Switch arms and early exits that end alike before their returns: a
   store of a literal to a global, to a volatile, to a byte out of the
   access bank, in functions with and without a value in W, and returns
   behind a bit test. Every arm is taken. */
volatile unsigned char vlamp;
unsigned char lamp, state;
unsigned char far_pad[150];
unsigned char far_lamp;
volatile unsigned long r_lamps, r_ret, r_far, r_skip;

void set_lamp(unsigned char s)
{
    switch (s) {
    case 0: lamp = 0x01; break;
    case 1: lamp = 0x03; break;
    case 2: lamp = 0x80; break;
    case 3: lamp = 0xFF; break;
    default: lamp = 0x7F; break;
    }
}

void set_vlamp(unsigned char s)
{
    if (s == 0) {
        vlamp = 0x10;
        return;
    }
    if (s == 1) {
        vlamp = 0x20;
        return;
    }
    if (s & 0x80) {
        vlamp = 0x00;
        return;
    }
    vlamp = 0xFF;
}

void set_far(unsigned char s)
{
    switch (s) {
    case 0: far_lamp = 0x55; far_pad[149] = s; break;
    case 1: far_lamp = 0xAA; far_pad[149] = s; break;
    case 2: far_lamp = 0x00; far_pad[149] = s; break;
    default: far_lamp = 0x80; far_pad[149] = s; break;
    }
}

unsigned char step(unsigned char s)
{
    switch (s) {
    case 0: state = 1; return 7;
    case 1: state = 2; return 7;
    case 2: state = 3; return 0x80;
    case 3: state = 0; return 0x80;
    }
    state = 0xFF;
    return 0xFF;
}

signed char pick(unsigned char flags, signed char a)
{
    if (flags & 1)
        return a;
    if (flags & 2) {
        lamp++;
        return a;
    }
    if (flags & 0x80) {
        lamp++;
        return (signed char)-a;
    }
    return -1;
}

void main(void)
{
    unsigned char s;
    for (s = 0; s < 6; s++) {
        set_lamp(s);
        r_lamps = r_lamps * 31 + lamp;
        set_vlamp(s == 5 ? 0x80 : s);
        r_lamps = r_lamps * 31 + vlamp;
        set_far(s);
        r_far = r_far * 31 + far_lamp + far_pad[149];
        r_ret = r_ret * 31 + step(s);
        r_ret = r_ret * 31 + state;
    }
    lamp = 0;
    for (s = 0; s < 4; s++) {
        r_skip = r_skip * 31 + (unsigned char)pick((unsigned char)(1 << s) | (s == 3 ? 0x80 : 0), (signed char)(0x7F + s));
        r_skip = r_skip * 31 + lamp;
    }
    r_skip = r_skip * 31 + (unsigned char)pick(0x80, -128);
    r_skip = r_skip * 31 + (unsigned char)pick(0, 5);
}
