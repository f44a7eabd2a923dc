/* warnings allowed */
/* expect r0=0 r1=0 r2=0 r3=1 r4=0 r5=1 r6=1 r7=0 r8=0 r9=0 r10=1 */
/* A constant compared with a truth value narrowed to a byte: decided by
   the value's range (0 or 1), not by its type's, on either side of it. */
volatile int g0 = 7;
volatile unsigned long r0;
volatile int r1, r2, r3, r4, r5, r6, r7, r8, r9, r10;
void main(void)
{
    r0 = (unsigned long)(int)((int)((signed char)107 < (signed char)((int)-13495 != (int)g0 && (int)g0 >= (int)-13495)) / 3);
    r1 = (signed char)107 < (signed char)(g0 != 5 && g0 >= 2);
    r2 = 107 < (g0 != 5 && g0 >= 2);
    r3 = 0 < (g0 != 5 && g0 >= 2);
    r4 = (signed char)(g0 != 5) > (signed char)107;
    r5 = (signed char)(g0 != 5) < (signed char)107;
    r6 = (signed char)(g0 != 5) >= (signed char)-3;
    r7 = (signed char)(g0 != 5) <= (signed char)-3;
    r8 = (signed char)(g0 != 5) > (signed char)1;
    r9 = (signed char)(g0 != 5) < (signed char)0;
    r10 = (unsigned char)(g0 != 5) <= (unsigned char)200;
}
