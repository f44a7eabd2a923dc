/* expect r0=-13856 r1=-15504 r2=-22464 r3=-510 r4=-300 r5=-32768 r6=142 */
/* routines ___lwdiv */
/* Products of ints with few sites: by a constant byte, a negative constant
   and a constant int, and of two ints in a bank of their own, over edge
   values. They take the hardware multiply in line, and ___wmul is not
   linked (a division keeps a routine to name). */
int vals[8] = {0, -1, 0x7f, 0x80, 0xff, 0x7fff, (int)0x8000, 0x1234};
int big[100];
volatile int r0, r1, r2, r3, r4, r5, r6;
volatile unsigned int num = 1000, den = 7;

int by10(int a) { return a * 10; }
int byneg(int a) { return a * -3; }
int by300(int a) { return a * 300; }

int main(void)
{
    int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    unsigned char i;
    for (i = 0; i < 8; i++) {
        s0 += by10(vals[i]);
        s1 += byneg(vals[i]);
        s2 += by300(vals[i]);
        big[40] = vals[i];
        big[41] = vals[7 - i];
        s3 += big[40] * big[41];
    }
    r0 = s0;
    r1 = s1;
    r2 = s2;
    r3 = s3;
    r4 = by300(0x7fff);
    r5 = byneg((int)0x8000);
    r6 = num / den;
    return 0;
}
