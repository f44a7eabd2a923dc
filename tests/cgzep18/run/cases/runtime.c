/* expect r0=0x5F90 r1=-3 r2=-1 r3=8571 r4=3 r5=300000 */
/* known failing in space: with --opt=space the globals main uses are reported unused (1090) and left undefined (800) */
/* routines ___wmul ___awdiv ___awmod ___lwdiv ___lwmod ___lmul */
/* *, / and % through the run-time routines, each pulled in by its call. */
int r0, r1, r2;
unsigned int r3, r4;
long r5;

int a = 300, m7 = -7, two = 2;
unsigned int u = 60000, seven = 7;
long big = 100000, three = 3;

void main(void)
{
    r0 = a * a;
    r1 = m7 / two;
    r2 = m7 % two;
    r3 = u / seven;
    r4 = u % seven;
    r5 = big * three;
}
