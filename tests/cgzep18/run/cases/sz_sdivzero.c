/* expect r0=65535 r1=65535 r2=16777215 r3=4294967295 r4=4294967295 r5=65533 r6=4294967293 */
/* Signed quotients by a zero divisor give all ones whatever the dividend's
   sign (the library's rule), and the next division by a non-zero divisor
   still takes the signs into account. */
volatile int wn = -7, wp = 7, wz = 0, w2 = 2;
volatile short long tn = -7, tz = 0;
volatile long ln = -7, lp = 0x7FFFFFFFL, lz = 0, l2 = 2;
volatile unsigned int r0, r1, r5;
volatile unsigned short long r2;
volatile unsigned long r3, r4, r6;

void main(void)
{
    r0 = (unsigned int)(wn / wz);
    r1 = (unsigned int)(wp / wz);
    r2 = (unsigned short long)(tn / tz);
    r3 = (unsigned long)(ln / lz);
    r4 = (unsigned long)(lp / lz);
    r5 = (unsigned int)(wn / w2);
    r6 = (unsigned long)(ln / l2);
}
