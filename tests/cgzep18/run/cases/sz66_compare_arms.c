/* expect r0=0x6c00 r1=0xb900 r2=0xccbe r3=0x5300 r4=0x6647 r5=0x94b1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Choices on a compare of a byte with a constant whose two arms start with
   the same store: a word of 0 or 256, 0x7f or 0x80 in the high byte, a
   copy of another word, a volatile target, a signed byte compared, and an
   index compared that the arms then change, at 0, 0x7f, 0x80 and 0xff
   around each bound. */
volatile unsigned int r0, r1, r2, r3, r4, r5;
volatile unsigned int vw;

static const unsigned char probes[] = { 0, 1, 48, 49, 50, 51, 0x7f, 0x80, 0xfe, 0xff };

unsigned int pick(unsigned char i)
{
    unsigned int x;
    x = i < 50 ? 0 : 256;
    return x;
}

unsigned int pick7(unsigned char i)
{
    unsigned int x;
    if (i > 0x7f)
        x = 0x8000;
    else
        x = 0x7f00;
    return x;
}

unsigned int keep;
unsigned int copy_or(unsigned char i)
{
    unsigned int y;
    if (i == 0x80) {
        y = keep;
        y++;
    } else {
        y = keep;
        y--;
    }
    return y;
}

void to_volatile(unsigned char i)
{
    if (i < 0xff)
        vw = 0x0100;
    else
        vw = 0x0000;
}

unsigned int signed_pick(signed char c)
{
    unsigned int x;
    x = c < 0 ? 0xff00 : 0x0001;
    return x;
}

unsigned char bump(unsigned char i)
{
    if (i < 0x80)
        i = 0;
    else
        i = 0;
    return i;
}

void main(void)
{
    unsigned char k;
    unsigned int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    keep = 0x1000;
    for (k = 0; k < sizeof probes; k++) {
        a = a * 3 + pick(probes[k]);
        b = b * 3 + pick7(probes[k]);
        c = c * 3 + copy_or(probes[k]);
        to_volatile(probes[k]);
        d = d * 3 + vw;
        e = e * 3 + signed_pick((signed char)probes[k]);
        f = f * 3 + bump(probes[k]) + probes[k];
    }
    r0 = a;
    r1 = b;
    r2 = c;
    r3 = d;
    r4 = e;
    r5 = f;
}
