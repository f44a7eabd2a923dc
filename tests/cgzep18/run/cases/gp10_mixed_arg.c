/* expect r0=39 r1=89 r2=107 r3=7 r4=37 r5=306 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* One pointer parameter given both const and RAM element addresses at a
   computed index: pushed on the software stack through a temporary of the
   pointer's own class, and not stepped by a narrowed index in pieces. */
const unsigned char sc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
unsigned char rs[8] = {10, 20, 30, 40, 50, 60, 70, 80};
volatile unsigned char vi = 2;
volatile int vn = 5;
volatile int r0, r1, r2, r3, r4, r5;

int g(const unsigned char *p) { return *p + 1; }
int two(const unsigned char *p, const unsigned char *q) { return *p * 10 + *q; }

void main(void)
{
    unsigned char i = vi;
    int n = vn;
    r0 = g(&sc[i]) + g(&rs[i]) + 2 * g(sc);
    r1 = g(&sc[n]) + g(&rs[n - 1]) + g(rs + i);
    r2 = two(&sc[i + 1], &rs[n + 1]) - 3;
    r3 = g(&sc[n - 2]) + g(&sc[0]);
    r4 = g(&rs[i + 1]) + g(&sc[i]) + g(&sc[0]) - g(&rs[0]) + 1;
    r5 = two(&rs[i], &sc[n]);
}
