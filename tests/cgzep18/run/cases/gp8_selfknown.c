/* expect r0=0xFFFFC920 r1=1 r2=200 r3=-14047 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* warnings allowed */
/* Globals whose only stores give them back their own value (x = c ? x :
   x, the arms once x's reads are known): x keeps its initial value, the
   stores go, and every read still finds x or its value (once the whole
   program's pass took the arms for stores and swept x, a read of it was
   left without a definition). */
typedef int i16;
typedef unsigned char u8;
volatile unsigned long r0;
volatile i16 r1, r2, r3;
i16 g0 = -14048;
i16 z;
u8 k;
u8 b = 200;

void run(void)
{
    g0 = (i16)(g0 > g0 ? g0 : g0);
    r0 = (unsigned long)g0;
    z = k ? z : z;
    r1 = z + 1;
    b = k ? b : b;
    r2 = b;
}

void main(void)
{
    run();
    r3 = g0 + 1;
}
