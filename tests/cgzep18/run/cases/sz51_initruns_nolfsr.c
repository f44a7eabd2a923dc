/* chip 18F452 --errata=lfsr */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* absent lfsr */
/* expect r0=1 r1=1 r2=1 r3=1 r4=1 r5=1 r6=1 */
/* Initialised objects with long runs of 0 and 0xFF bytes between other
   bytes: the start-up code sets each byte of the runs, no byte past them.
   RAM starts seeded, so a byte left out or written past shows. */
struct rec {
    int head;
    long zeros[3];
    unsigned char ones[9];
    unsigned char tail;
    long seven;
};
struct rec a = { 200, { 0, 0, 0 }, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, 0x55, 0 };
long b[2] = { -1L, -1L };
unsigned char c[8] = { 0, 0, 0, 0, 0, 0, 0, 9 };
unsigned char d[7] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
unsigned char e[6] = { 0x80, 0, 0, 0, 0, 0 };
volatile unsigned char r0, r1, r2, r3, r4, r5, r6;

void main(void)
{
    unsigned char i, ok = 1;
    r0 = a.head == 200 && a.zeros[0] == 0 && a.zeros[1] == 0 && a.zeros[2] == 0;
    for (i = 0; i < 9; i++)
        ok &= a.ones[i] == 0xFF;
    r1 = ok;
    r2 = a.tail == 0x55 && a.seven == 0;
    r3 = b[0] == -1L && b[1] == -1L;
    ok = c[7] == 9;
    for (i = 0; i < 7; i++)
        ok &= c[i] == 0;
    r4 = ok;
    ok = 1;
    for (i = 0; i < 7; i++)
        ok &= d[i] == 0xFF;
    r5 = ok;
    r6 = e[0] == 0x80 && e[1] == 0 && e[5] == 0;
}
