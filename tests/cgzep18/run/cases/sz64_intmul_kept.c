/* expect r0=-10 r1=-27436 */
/* routines ___wmul */
/* A product whose operand is volatile is read through ___wmul's call, so
   the routine is linked and the other product calls it too. */
volatile int vin = -1, win = 127;
int w;
volatile int r0, r1;

int main(void)
{
    w = win;
    r0 = vin * 10;
    r1 = w * 300;
    return 0;
}
