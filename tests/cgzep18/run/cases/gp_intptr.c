/* expect r0=0x1234 r1=0x1234 r2=0x5678 r3=0x1234 r4=0x78 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An integer converted to a pointer and read or written through, as a
   data address: a word and a byte at an offset from a global and from a
   parameter, a store, and an element's address through an unsigned. */
unsigned char buf[10] = {1, 2, 3, 4, 0x34, 0x12, 0x78, 0x56};
unsigned u;
volatile int r0, r1, r2, r3;
volatile unsigned char r4;
int rd(unsigned v) { return *(int *)(v + 4); }
void main(void)
{
    u = (unsigned)buf;
    r0 = *(int *)(u + 4);
    r1 = rd(u);
    *(int *)(u + 2) = 0x5678;
    r2 = *(int *)&buf[2];
    r3 = *(int *)(unsigned)&buf[4];
    r4 = *(unsigned char *)(u + 6);
}
