/* expect q0=6553 m0=5 q1=21 m1=3 p0=4294836225 p1=-1073709056 h0=201 */
/* options --ram=default,-0-7f --opt=speed */
/* routines ___lbdiv ___lwdiv ___lwlmul ___awlmul */
/* The access RAM kept from the allocation, so that the run-time routines'
   areas lie in bank 0 beyond it: each selects its bank and addresses its
   bytes through BSR, called with BSR at another bank. Without the option
   their areas lie in the access RAM (sz_divmod, sz_widemul). Optimised for
   speed, so that the single widening products keep their 16-bit routines
   (sz29_onewidemul). */
struct far { unsigned char pad[200]; unsigned char v; } f2;
volatile unsigned int wx = 65535u, wy = 10;
volatile unsigned char bx = 255, by = 12;
volatile unsigned int ux = 65535u;
volatile int sx = -32768, sy = 32767;
volatile unsigned int q0, m0;
volatile unsigned char q1, m1, h0;
volatile unsigned long p0;
volatile long p1;

void main(void)
{
    volatile unsigned char fill[124];
    fill[123] = 1;
    f2.v = 200;
    q0 = wx / wy;
    f2.v++;
    m0 = wx % wy;
    q1 = bx / by;
    m1 = bx % by;
    p0 = (unsigned long)ux * ux;
    p1 = (long)sx * sy;
    h0 = f2.v + fill[123] - 1;
}
