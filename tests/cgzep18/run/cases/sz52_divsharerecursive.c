/* expect g0=27189 g1=36913 g2=2800 g3=58584 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A recursive digit writer, reentrant under both models, with the
   quotient and the remainder of one division by the base: the remainder
   read after the call that the recursion makes would be another call's, so
   each level takes both values before it recurses. */
typedef unsigned long UL;
typedef unsigned int UI;
typedef unsigned char UC;
volatile UL vl = 4294967295ul, vt = 0x80000000ul;
volatile UI vx = 65535u, vz = 0;
volatile UI g0, g1, g2, g3;
char text[12];
UC at;

void lput(UL u)
{
    UL q, r;
    q = u / 10;
    r = u % 10;
    if (q)
        lput(q);
    text[at++] = (char)('0' + r);
}
void wput(UI u, UI b)
{
    UI q, r;
    r = u % b;
    q = u / b;
    if (q)
        wput(q, b);
    text[at++] = (char)(r < 10 ? '0' + r : 'A' - 10 + r);
}
UI sum(void)
{
    UI s = 0;
    UC i;
    for (i = 0; i < at; i++)
        s = s * 3 + (UC)text[i];
    at = 0;
    return s;
}

void main(void)
{
    lput(vl);
    g0 = sum();
    lput(vt);
    g1 = sum();
    wput(vx, 16);
    g2 = sum();
    wput(vx, 10);
    lput(0);
    wput(vz, 2);
    g3 = sum();
}
