/* expect r0=200 r1=3 r2=7 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* warnings allowed */
/* Branches on volatile values that lead where they would not: only the
   reads remain, each into a temporary made after the function's autos
   were counted, which still gets its byte (it was left without a
   definition). A comparison, an "&&" and a ?: whose arms are alike. */
typedef unsigned char u8;
volatile u8 r0, r1, r2;
volatile u8 v = 1, w = 2;
u8 b = 200;

void run(void)
{
    if (v) {
    }
    if (w == 3) {
    } else {
    }
    b = (v && w) ? b : b;
    r0 = b;
}

void main(void)
{
    run();
    if (*(volatile u8 *)&w) {
    }
    r1 = w + 1;
    r2 = v ? 7 : 7;
}
