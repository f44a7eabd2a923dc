/* expect r0=0x68 r1=0x69 r2=7 r3=0x1234 */
/* Pointers with initial values: to a string in program memory, to a byte
   and to a word in RAM, read through them. */
const char *greeting = "hi";
unsigned char b = 7;
unsigned char *bp = &b;
unsigned int w = 0x1234;
unsigned int *wp = &w;
volatile unsigned char r0, r1, r2;
volatile unsigned int r3;

void main(void)
{
    r0 = greeting[0];
    r1 = greeting[1];
    r2 = *bp;
    r3 = *wp;
}
