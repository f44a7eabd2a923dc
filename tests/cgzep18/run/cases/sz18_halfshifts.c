/* expect r0=0 */
/* A 32-bit value xor-ed or or-ed with another's (or its own) high half,
   shifted once more or not: only the low half changes, zeros come in
   above, the bit crossing from byte 2 to byte 1 is kept. The address of
   a table element at a byte index (times 6 and 2) into a 1-byte pointer. The sign of a
   word difference (0x8000 and 0x7fff apart). Each result is checked in
   the program: r0 has a bit set for each wrong one. */
volatile unsigned int r0;
unsigned long a, b;

struct slot { unsigned char k; unsigned int v; unsigned char pad[3]; };
struct slot slots[5];
unsigned int words[6];

static const unsigned long xs[] = { 0x9abc1234ul, 0xffff8000ul, 0x00010000ul, 0x80000001ul, 0ul };

unsigned char borrows(unsigned int x, unsigned int y)
{
    return (unsigned char)(((int)(x - y) < 0) + ((int)(y - x) >= 0) * 2);
}

void main(void)
{
    unsigned char i;
    struct slot *p;
    unsigned int *q;
    r0 = 0;
    for (i = 0; i < sizeof xs / sizeof xs[0]; i++) {
        unsigned long x = xs[i], hi = x >> 16;
        a = x;
        a ^= a >> 17;
        if (a != (x ^ (hi >> 1)))
            r0 |= 1;
        a = x;
        a |= a >> 17;
        if (a != (x | (hi >> 1)))
            r0 |= 2;
        a = x;
        a ^= a >> 16;
        if (a != (x ^ hi))
            r0 |= 4;
        a = x;
        b = 0x5a5a5a5aul;
        b |= a >> 16;
        if (b != (0x5a5a5a5aul | hi))
            r0 |= 8;
        b = 0x5a5a5a5aul;
        b ^= a >> 17;
        if (b != (0x5a5a5a5aul ^ (hi >> 1)) || a != x)
            r0 |= 16;
    }
    for (i = 0; i < 5; i++)
        slots[i].k = 0x28 + i;
    i = 4;
    p = &slots[i];
    if (p->k != 0x2c || p != slots + 4)
        r0 |= 32;
    i = 0;
    p = &slots[i];
    if (p->k != 0x28)
        r0 |= 64;
    for (i = 0; i < 6; i++)
        words[i] = 0x1111u * i;
    i = 5;
    q = &words[i];
    if (*q != 0x5555u || q != words + 5)
        r0 |= 256;
    /* 0x8000 - 0 is negative, 0 - 0x8000 too; 0 - 0x7fff negative, 0x7fff - 0 not */
    if (borrows(0x8000, 0) != 1 || borrows(0, 0x7fff) != 3 || borrows(5, 5) != 2 || borrows(0x7fff, 0) != 0)
        r0 |= 128;
}
