/* expect r_cast=0 r_mixed=0 */
/* options */
/* options --stack=reentrant */
/* The only initialised tables of the program look never written, but one
   is written through a pointer that casts const away, and a reader takes
   another as well as a table in RAM: they stay in RAM and read back what
   was stored. */
volatile unsigned char r_cast, r_mixed;
static unsigned char casted[3] = {7, 8, 9};
static unsigned char shared[4] = {10, 20, 30, 40};
unsigned char ram[4];

static void unconst(const unsigned char *p, unsigned char v)
{
    unsigned char *q = (unsigned char *)p;
    q[1] = v;
}

static unsigned char byteSum(const unsigned char *p, unsigned char n)
{
    unsigned char s = 0;
    while (n--)
        s += *p++;
    return s;
}

int main(void)
{
    unconst(casted, 0xff);
    r_cast = casted[1] != 0xff || casted[0] != 7 || casted[2] != 9;
    ram[3] = 0x80;
    r_mixed = byteSum(shared, 4) != 100 || byteSum(ram, 4) != 0x80;
    return 0;
}
