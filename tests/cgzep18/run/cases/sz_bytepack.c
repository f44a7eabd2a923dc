/* expect o1=61236 o2=61236 x1=26164 x2=26164 a1=30772 a2=-21762 s1=48043 in1=61236 in2=30772 nl=64820 vo=61236 pk=61185 r1=61236 r2=30772 sink=37984 */
/* Two bytes packed into an int: (y << 8) | z, ^ and +, in both orders,
   into y or z itself, of one variable twice, of a long's low int, as a
   function's value, and of a volatile operand (the general form); the low byte of y << 8 is 0,
   so nothing of z's low byte carries into the high one. */
unsigned int hi, lo, in1, in2;
int neg;
/* volatile destinations: formed where they go, not split into x = y << 8, x |= z */
volatile unsigned int o1, o2, x1, x2, a1, s1, nl, vo, pk, r1, r2;
volatile int a2;
unsigned long lng;
volatile unsigned int vhi = 0x12AB, sink;
unsigned char hb, lb;
/* read at run time, so that no value is known to the compiler */
volatile unsigned int vh = 0x12AB, vl = 0xCD34;
volatile int vn = -2;
volatile unsigned long vlng = 0x123456F0;
volatile unsigned char vhb = 0xEF, vlb = 0x01;

unsigned int packor(unsigned int y, unsigned int z)
{
    return (y << 8) | z;
}

unsigned int packadd(unsigned int y, unsigned int z)
{
    return z + (y << 8);
}

void main(void)
{
    unsigned int h, l;
    hi = vh;
    lo = vl;
    neg = vn;
    lng = vlng;
    hb = vhb;
    lb = vlb;
    h = hb;
    l = lb;
    o1 = (hi << 8) | lo;
    o2 = lo | (hi << 8);
    x1 = (hi << 8) ^ lo;
    x2 = lo ^ (hi << 8);
    a1 = (hi << 8) + lo;
    a2 = neg + (int)(hi << 8);
    s1 = (hi << 8) | hi;
    in1 = hi;
    in1 = (in1 << 8) | lo;
    in2 = lo;
    in2 = (hi << 8) + in2;
    nl = ((unsigned int)lng << 8) | lo;
    vo = (vhi << 8) | lo;
    pk = (h << 8) | l;
    r1 = packor(hi, lo);
    r2 = packadd(hi, lo);
    /* every result read, so that none is a dead store */
    sink = o1 ^ o2 ^ x1 ^ x2 ^ a1 ^ (unsigned int)a2 ^ s1 ^ in1 ^ in2 ^ nl ^ vo ^ pk ^ r1 ^ r2;
}
