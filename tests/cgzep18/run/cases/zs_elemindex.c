/* expect r1=0x37 r2=0x55 r3=0x2C r4=0x37 r5=0x99 r6=0x7 r7=0x7 r8=0x11 */
/* Bytes of a global array read and written at an index that is computed
   (an unsigned or a signed byte, an int) or a direct byte. */
unsigned char tab[12] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
volatile unsigned char ua = 3, ub = 6;
volatile signed char sa = 2, sb = 5;
volatile int ia = 1000, ib = -991;
volatile unsigned char r1, r2, r3, r4, r5, r6, r7, r8;
volatile unsigned char k = 4;

void main(void)
{
    unsigned char j;
    tab[(unsigned char)(ua ^ ub)] = 0x37;
    r1 = tab[(unsigned char)(ub - 1)];
    r2 = tab[(unsigned char)(ua + 1)];
    tab[(signed char)(sa + sb)] = 0x2C;
    r3 = tab[(signed char)(sb + 2)];
    r4 = tab[(signed char)(sb & 7)];
    r5 = tab[ia + ib - 1];
    tab[ia + ib] = 7;
    r6 = tab[9];
    j = k;
    r7 = tab[(unsigned char)(j + 5)];
    r8 = tab[(unsigned char)(j * 3 - 12)];
}
