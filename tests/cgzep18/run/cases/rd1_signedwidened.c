/* expect r0=16371 r1=1 r2=5 r3=255 r4=1 r5=5 r6=-13 r7=-1 r8=65485 r9=7 r10=3 r11=-1 r12=-12 */
/* A signed char widened to unsigned int is a large number: its logical
   shift, quotient and remainder are those of 65485, not of -51. */
typedef unsigned int u16;
volatile signed char w = -51, ten = 10;
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r9, r10, r11, r12;
volatile u16 r8;
void main(void)
{
    signed char c = w;
    r0 = (int)((u16)c / 4);
    r1 = 0 < (int)((u16)c / 4);
    r2 = (int)((u16)c % (u16)ten);
    r3 = (unsigned char)((u16)c >> 8);
    r4 = (int)((u16)c % 4u);
    r5 = (int)((u16)c % 10u);
    /* the same operations in a signed type are done narrow */
    r6 = (int)c >> 2;
    r7 = (int)c % ten;
    r8 = (u16)c >> 0;
    r9 = (int)((u16)c >> 13);
    r10 = (int)((unsigned long)(long)c >> 30);
    r11 = (int)((long)c >> 30);
    r12 = (int)c / 4;
}
