/* refused 712 */
/* A structure copy larger than a bank has no code yet: the run must stop
   with the message, a non-zero status and no HEX or assembly file. */
struct big { unsigned char b[300]; };
struct big x, y;
volatile unsigned char r0;

void main(void)
{
    y = x;
    r0 = y.b[0];
}
