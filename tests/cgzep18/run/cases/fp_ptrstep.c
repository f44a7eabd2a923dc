/* options */
/* options --float=32 --double=32 */
/* expect b0=1 b1=1 b2=1 b3=1 b4=1 b5=1 r0=5 r1=-8 */
/* Floats through a pointer stepped and changed in place (the result
   stored through the pointer loaded again after the routine), as truth
   values; longs converted into an element and a member. */
volatile float a[3] = {0.0, 1.5, -2.0};
volatile float *p;
volatile unsigned char b0, b1, b2, b3, b4, b5;
volatile long sl = 100000, r0, r1;
volatile short long st = -5000;
struct s { float x; long y; } S = {0.5, 7};
void main(void)
{
    p = &a[1];
    if (*p)
        b0 = 1;
    b1 = !a[0];
    b2 = (_Bool)*p;
    b3 = S.x ? 1 : 2;
    (*p)++;
    r0 = (long)(a[1] * 2.0);
    p = &a[2];
    *p -= 1.0;
    --*p;
    *p *= 2.0;
    r1 = (long)a[2];
    a[2] = sl;
    a[0] = st;
    S.x = S.y;
    b4 = a[2] == 100000.0;
    b5 = a[0] == -5000.0 && S.x == 7.0;
}
