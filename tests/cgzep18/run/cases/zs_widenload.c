/* expect i1=872 i2=1255 i3=873 i4=1254 l1=99872 l2=100255 l3=67232 l4=165535 l5=99873 l6=100254
   l7=70000 l8=165534 i5=999 l9=99999 l10=-128 i6=-127 l11=-30000 l12=65535 l14=254 i8=255
   l13=2000 l15=-2000 i7=21 i9=-123 */
/* A byte or a word read through a RAM pointer or a const pointer, widened
   to an int or a long in an expression or stored so: the sign's bytes or
   zeros; computed values widened as they are stored. */
signed char sc[3] = {-128, 127, -1};
unsigned char uc[3] = {0xFF, 0x80, 0x01};
int si[2] = {-32768, -2};
unsigned int ui[2] = {0xFFFF, 0x8000};
const signed char csc[3] = {-127, -1, 100};
const unsigned char cuc[3] = {0xFE, 0x81, 0x7F};
const int csi[2] = {-30000, -1};
const unsigned int cui[2] = {0xFFFE, 0x8001};
volatile unsigned char k0 = 0, k2 = 2;
volatile int ib = 1000;
volatile unsigned char ua = 0xB7, ub = 0x5E;
volatile long lb = 100000L;
signed char *psc;
unsigned char *puc;
int *psi;
unsigned int *pui;
const signed char *cpsc;
const unsigned char *cpuc;
const int *cpsi;
const unsigned int *cpui;
volatile int i1, i2, i3, i4, i5, i6, i7, i8, i9;
volatile long l1, l2, l3, l4, l5, l6, l7, l8, l9, l10, l11, l12, l13, l14, l15;

void main(void)
{
    psc = &sc[k0];
    puc = &uc[k0];
    psi = &si[k0];
    pui = &ui[k0];
    cpsc = &csc[k0];
    cpuc = &cuc[k0];
    cpsi = &csi[k0];
    cpui = &cui[k0];
    i1 = *psc + ib;
    i2 = *puc + ib;
    i3 = *cpsc + ib;
    i4 = *cpuc + ib;
    l1 = *psc + lb;
    l2 = *puc + lb;
    l3 = *psi + lb;
    l4 = *pui + lb;
    l5 = *cpsc + lb;
    l6 = *cpuc + lb;
    l7 = *cpsi + lb;
    l8 = *cpui + lb;
    psc = &sc[k2];
    i5 = *psc + ib;
    l9 = *psc + lb;
    psc = &sc[k0];
    l10 = *psc;
    i6 = *cpsc;
    l11 = *cpsi;
    l12 = *pui;
    l14 = *cpuc;
    i8 = *puc;
    l13 = (long)(ib + ib);
    l15 = (long)(ib - 3000);
    i7 = (unsigned char)(ua + ub);
    i9 = (signed char)(ua + ub + 0x70);
}
