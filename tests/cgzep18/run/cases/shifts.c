/* expect r0=-3 r1=1 r2=0x80000000 r3=-128 r4=0x34 r5=0x0000FFFF r6=0xA5C3 r7=0x8000
   v0=0x0001 v1=0x0002 v2=0x0100 v3=0x4000 v4=0x8000 n0=-16 n1=-1 n2=0x3F */
/* known failing in space: with --opt=space the globals main uses are reported unused (1090) and left undefined (800) */
/* Shifts by constants and by variable counts, conversions. */
int r0;
unsigned char r1;
unsigned long r2;
int r3;
unsigned char r4;
long r5;
unsigned int r6, r7;
unsigned int v0, v1, v2, v3, v4;
int n0, n1;
unsigned char n2;

int minus5 = -5;
unsigned char x80 = 0x80;
long one = 1;
unsigned char sc = 0x80;
unsigned int w = 0x1234;
unsigned int ffff = 0xFFFF;
unsigned int pattern = 0xA5C3;
unsigned int bit = 1;
unsigned char count0 = 0, count1 = 1, count8 = 8, count14 = 14, count15 = 15;
int minus64 = -64;
unsigned char c7f = 0xFC;

void main(void)
{
    r0 = minus5 >> 1;
    r1 = x80 >> 7;
    r2 = one << 31;
    r3 = (int)(signed char)sc;
    r4 = (unsigned char)w;
    r5 = (long)ffff;
    r6 = pattern << 0;
    r7 = bit << 15;
    v0 = bit << count0;
    v1 = bit << count1;
    v2 = bit << count8;
    v3 = bit << count14;
    v4 = bit << count15;
    n0 = minus64 >> 2;
    n1 = minus64 >> count15;
    n2 = c7f >> 2;
}
