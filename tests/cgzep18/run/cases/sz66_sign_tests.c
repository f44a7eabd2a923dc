/* expect r0=0x2e r1=0x23 r2=0x3e r3=0xe r4=0x6 r5=0x6 r6=0x3 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Branches on the sign of a value just formed: the wrapping "is it due"
   test of a difference of unsigned ints, of signed and unsigned bytes, the
   sign of an exclusive or and of a sum, through a pointer into a structure
   array and in a bank other than 0, each at 0, -1, 0x7f/0x80, 0xff and
   0x7fff/0x8000, with borrows across the bytes. Each result gathers one
   bit a case, set where the branch went to the negative side. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6;

struct slot {
    unsigned int due;
    unsigned char tag;
};

static const unsigned int ua[] = { 0, 0xffff, 0x8000, 0x7fff, 0x0100, 0x00ff };
static const unsigned int ub[] = { 0, 0x0000, 0x0000, 0xffff, 0x0001, 0x0100 };
static const unsigned char ca[] = { 0, 0xff, 0x80, 0x7f, 0x00, 0x01 };
static const unsigned char cb[] = { 0, 0x00, 0x00, 0xff, 0x01, 0x80 };

struct slot slots[6];
unsigned char far_bytes[300];
volatile unsigned char vb;

unsigned int due_bits(unsigned int now)
{
    unsigned char i;
    unsigned int m = 0;
    struct slot *s;
    for (i = 0; i < 6; i++) {
        s = &slots[i];
        if ((int)(now - s->due) < 0)
            m |= 1u << i;
    }
    return m;
}

void main(void)
{
    unsigned char i;
    unsigned int m;
    /* unsigned int difference read as signed */
    m = 0;
    for (i = 0; i < 6; i++)
        if ((int)(ua[i] - ub[i]) < 0)
            m |= 1u << i;
    r0 = m;
    /* the same as >= 0, the other branch */
    m = 0;
    for (i = 0; i < 6; i++)
        if ((int)(ub[i] - ua[i]) >= 0)
            m |= 1u << i;
    r1 = m;
    /* byte differences, signed */
    m = 0;
    for (i = 0; i < 6; i++)
        if ((signed char)(ca[i] - cb[i]) < 0)
            m |= 1u << i;
    r2 = m;
    /* the sign of an exclusive or of ints: operands of unlike signs */
    m = 0;
    for (i = 0; i < 6; i++)
        if (((int)ua[i] ^ (int)ub[i]) < 0)
            m |= 1u << i;
    r3 = m;
    /* a sum of ints, carries across the bytes */
    m = 0;
    for (i = 0; i < 6; i++)
        if ((int)ua[i] + (int)ub[i] < 0)
            m |= 1u << i;
    r4 = m;
    /* structure array through a pointer */
    for (i = 0; i < 6; i++)
        slots[i].due = ua[i];
    r5 = due_bits(0x7fff);
    /* a byte outside bank 0 and a volatile one */
    far_bytes[299] = 0x81;
    vb = 0x40;
    m = 0;
    if ((signed char)(far_bytes[299] + 1) < 0)
        m |= 1;
    if ((signed char)(vb + vb) < 0)
        m |= 2;
    if ((signed char)(vb - 0x41) >= 0)
        m |= 4;
    r6 = m;
}
