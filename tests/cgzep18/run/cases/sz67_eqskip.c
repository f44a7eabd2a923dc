/* expect r0=0 r1=-1 r2=1 r3=-1 r4=2 r5=-1 r6=3 c0=4 c1=1 q0=5 q1=-1 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Byte equality tests against a constant and a variable that end a
   function or guard a store, with 0, 0xff, 0x7f, 0x80, both signednesses,
   a volatile byte and a byte through a pointer. */
unsigned char tab[4] = { 0, 0xff, 0x7f, 0x80 };
signed char stab[3] = { -128, -1, 127 };
volatile unsigned char vb = 0x80;
volatile signed char r0, r1, r2, r3, r4, r5, r6, q0, q1;
volatile unsigned char c0, c1;

signed char at(const unsigned char *p, unsigned char i, unsigned char key)
{
    return p[i] == key ? (signed char)i : -1;
}

signed char sat(unsigned char i, signed char key)
{
    return stab[i] == key ? (signed char)(i + 1) : -1;
}

signed char vol(unsigned char key)
{
    if (vb != key)
        return -1;
    return 5;
}

void main(void)
{
    unsigned char i, n = 0;
    r0 = at(tab, 0, 0);
    r1 = at(tab, 0, 0xff);
    r2 = at(tab, 1, 0xff);
    r3 = at(tab, 2, 0x80);
    r4 = at(tab, 2, 0x7f);
    r5 = sat(0, 127);
    r6 = sat(2, 127);
    for (i = 0; i < 4; i++)
        if (tab[i] == (unsigned char)(0x80 >> (3 - i)) || tab[i] != 0x10)
            n++;
    c0 = n;
    n = 0;
    for (i = 0; i < 3; i++)
        if (stab[i] == -1)
            n++;
    c1 = n;
    q0 = vol(0x80);
    q1 = vol(0x7f);
}
