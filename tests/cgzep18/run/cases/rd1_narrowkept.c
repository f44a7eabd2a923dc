/* expect r0=84 r1=84 r2=-84 r3=84 r4=172 r5=83 r6=83 r7=-84 */
/* A value narrowed to a byte and widened again keeps only the byte's
   value when the statement is split to work in its destination
   (-(int)(signed char)x is not -x). */
/* options */
/* options --stack=reentrant */
volatile int x = -14932;
volatile unsigned char z = 0;
volatile int r0, r1, r2, r3, r4, r5, r6, r7;
int g;
void run(void)
{
    int l;
    unsigned int u;
    g = (int)(-(signed char)((signed char)(x >> z)));
    r0 = g;
    l = -(int)(signed char)(x >> z);
    r1 = l;
    l = ~(int)(signed char)(x >> z) + 1;
    r3 = l;
    l = -(int)(signed char)(x >> z);
    r2 = -l;
    u = -(unsigned int)(unsigned char)(x >> z);
    r4 = (int)-u;
    l = ~(int)(signed char)(x >> z);
    r6 = l;
    g = (int)(signed char)(x >> z);
    r7 = g;
    g = ~(int)(signed char)(x >> z) << 1;
    r5 = g >> 1;
}
void main(void)
{
    run();
}
