/* expect r0=44 r1=127 r2=0x8000 r3=0x22222221 r4=0xF0F0 r5=0x800000 r6=-5 r7=0x7F */
/* known failing in space: with --opt=space the globals main uses are reported unused (1090) and left undefined (800) */
/* + - ~ and unary minus at the ends of each type's range. */
unsigned char r0;
signed char r1;
unsigned int r2;
unsigned long r3;
unsigned int r4;
unsigned short long r5;
int r6;
unsigned char r7;

unsigned char a = 200, b = 100;
signed char c = -128;
unsigned int i = 0x7FFF;
unsigned long l = 0x12345678;
unsigned int f = 0x0F0F;
unsigned short long m = 0x7FFFFF;
int five = 5;
unsigned char mask = 0x80;

void main(void)
{
    r0 = a + b;
    r1 = c - 1;
    r2 = i + 1;
    r3 = l + 0x0FEDCBA9;
    r4 = ~f;
    r5 = m + 1;
    r6 = -five;
    r7 = ~mask;
}
