/* expect n0=1 n1=0 a0=0x42 a1=0x7 z0=0x0 l0=0x3 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A program without const data: pointers to const that stay null or
   point into RAM, compared, read and converted, still link and run. */
unsigned char buf[4] = {0x42, 0x80, 0xFF, 0};
const unsigned char *cp;
volatile unsigned char n0, n1, a0, a1, z0, l0;

static unsigned char get(const unsigned char *p) { return p ? *p : 7; }

static unsigned char len(const char *s)
{
    unsigned char n = 0;
    while (s && *s++)
        n++;
    return n;
}

void main(void)
{
    n0 = cp == 0;
    a1 = get(cp);
    z0 = (unsigned char)(unsigned int)cp;
    cp = buf;
    n1 = cp == 0;
    a0 = get(cp);
    l0 = len((const char *)buf);
}
