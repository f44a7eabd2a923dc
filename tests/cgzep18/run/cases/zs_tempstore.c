/* expect b1=0x85 b2=0x22 b3=0xAD b4=0xDD b5=0xBE b6=0x7 b7=0xB9 i1=-14061 i2=18656 i3=-31033
   i4=-18689 i5=-12289 i6=-18736 i7=-14112 i8=18656 w1=0x80FE w2=0x8000 w3=0x8005 l1=-745487030
   l2=-2000000000 l3=4746240 l4=2004746239 l5=150957055 l6=2147483647 l7=-2000000000 b8=0xA6 i9=-609
   i10=8127 l8=1079865298 l9=-908133075 m1=0xFFFFFFFF m2=0x80000000 s1=18656 s2=1382051538 s3=0xE6 */
/* Operations of direct operands and constants formed into temporaries,
   and the last operation of a computed value stored straight into its
   destination: bytes, ints and longs, each operand order, the destination
   read by that operation too. */
volatile unsigned char ua = 0xB7, ub = 0x5E, uc = 0xF3;
volatile int ia = -12345, ib = 31000, ic = -1;
volatile unsigned int wa = 0x8001, wb = 0xFFFE;
volatile long la = -2000000000L, lb = 1234567890L, lc = 0x7FFFFFFFL;
volatile unsigned long ma = 0xFFFFFFFFUL;
volatile unsigned char b1, b2, b3, b4, b5, b6, b7, b8, s3;
volatile int i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, s1;
volatile unsigned int w1, w2, w3;
volatile long l1, l2, l3, l4, l5, l6, l7, l8, l9, s2;
volatile unsigned long m1, m2;

void main(void)
{
    b1 = (unsigned char)((ua ^ ub) + 0x9C);
    b2 = (unsigned char)((ua + ub) - uc);
    b3 = (unsigned char)((ua | ub) & (ub ^ uc));
    b4 = (unsigned char)(uc - (ua & ub));
    b5 = (unsigned char)(0x3C | (ua + uc));
    b6 = (unsigned char)((ua - ub) ^ ub);
    b7 = (unsigned char)((ua + 1) - 0xFF);
    i1 = (ia ^ ib) + 0x1234;
    i2 = (ia + ib) - ic;
    i3 = (ia | ib) & (ib ^ ic);
    i4 = ic - (ia & ib);
    i5 = 0x00FF | (ia + ic);
    i6 = (ia - ic) ^ ib;
    i7 = (ia + ib) - 0x7FFF;
    i8 = ib + (ia - ic);
    w1 = (wa + wb) + 0x00FF;
    w2 = (wa ^ wb) - 0xFFFF;
    w3 = (wa - wb) - wb;
    l1 = (la ^ lb) + 0x12345678L;
    l2 = (la + lb) - lb;
    l3 = (la | lb) & (lb ^ lc);
    l4 = lc - (la & lb);
    l5 = 0x00FF00FFL | (la + lc);
    l6 = (lc - lb) ^ lb;
    l7 = lb + (la - lb);
    b8 = (unsigned char)((ua - 0x10) & (0xF0 | ub));
    i9 = (0x5A5A ^ ia) | (ib - 0x0101);
    i10 = (ia & 0x0FF0) + (0x1000 + ic);
    l8 = (0x01010101L + la) ^ (lb - lc);
    l9 = (la & 0xFFFF0000L) | (lb ^ 0x0000FFFFL);
    m1 = (ma + ma) + 1UL;
    m2 = (ma ^ 0x80000000UL) - 0xFFFFFFFFUL;
    s1 = ia;
    s1 = s1 - (ib ^ ic);
    s2 = lb;
    s2 = s2 + (la & lc);
    s3 = ua;
    s3 = (unsigned char)(s3 ^ (ub + uc));
}
